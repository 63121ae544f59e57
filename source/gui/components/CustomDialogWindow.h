#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A modal, borderless window for the editor's popups. With a parent it lives inside that
    component (the editor's root view), so it never leaves the plug-in's window; without one it
    is a desktop window.

    It closes on Escape, on its close button, on a click outside it (when asked to), when its
    content asks (ends the modal state of its DialogWindow), and when its anchor or its parent
    is deleted: then at once, so that nothing of an editor's popup outlives the editor.
*/
class CustomDialogWindow : public juce::DialogWindow
    , public juce::DeletedAtShutdown
    , private juce::ComponentListener
{
public:
    struct Options
    {
        juce::String title;
        juce::Colour backgroundColour { juce::Colours::transparentBlack };
        juce::Component* anchor = nullptr; // placed against this component
        int placement = 1; // see getPlacementBounds
        juce::Component* parent = nullptr; // lives inside this component; on the desktop without one
        bool dropShadow = true;
        bool escapeKeyCloses = true;
        bool closeOnOutsideClick = true;
        bool resizable = false;
        bool useBottomRightCornerResizer = false;

        /**
            Shows the content in a new modal window that owns it and deletes itself when its modal
            state ends. Does nothing without content. The window is returned for the caller to
            look at, never to delete.
        */
        CustomDialogWindow* launch (std::unique_ptr<juce::Component> content) const;
    };

    /** Builds the window around the content (not yet modal or shown); launch does the rest. */
    CustomDialogWindow (const Options& options, std::unique_ptr<juce::Component> content);
    ~CustomDialogWindow() override;

    /**
        Where a window of the size lies against the anchor, in the parent's coordinates (in screen
        coordinates without a parent). With the centres c of the anchor and the window:
        0 left of it, 1 (and any value outside 0..8) centred on it, 2 right of it, 3..5 above it
        and 6..8 below it (right, centre and left aligned).
    */
    static juce::Rectangle<int> getPlacementBounds (juce::Component* parent, juce::Component& anchor, int placement, int width, int height);

    void inputAttemptWhenModal() override;
    void closeButtonPressed() override;

private:
    void componentBeingDeleted (juce::Component& component) override;

    bool closeOnOutsideClick = true;
    bool deleting = false;
    juce::WeakReference<juce::Component> parent;
    juce::WeakReference<juce::Component> anchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomDialogWindow)
};
