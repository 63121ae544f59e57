#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's root view above a component: the parent that call-out boxes open in. Null when
    the component is not inside an editor.
*/
juce::Component* findRootView (const juce::Component& component);
