#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's RootView, found from a component inside it; null outside an editor. For what
    may only open within an editor.
*/
juce::Component* findEditorRoot (juce::Component& from);

/**
    The component that the editor's dialogs and popup lists live in, found from a component
    inside the editor: the editor's RootView (findEditorRoot). Outside an editor, the outermost
    component of the window; null when the component has no parent, or when it sits in a dialog
    of its own on the desktop (a list opened from there becomes a desktop window too).
*/
juce::Component* findDialogParent (juce::Component& from);
