#pragma once

#include "ContextMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    Shows a component in a modal ContextMenu and owns both until the box's modal state ends:
    then JUCE's modal manager deletes this callback, which destroys the box first and the content
    after it.

    The box closes on Escape, on a click outside it, when its content calls dismiss() on its
    nearest juce::CallOutBox ancestor, when it stops showing (JUCE's modal manager ends the modal
    state of a component that is no longer on screen: the editor closed with the box open), and
    on Windows when neither this process nor the application embedding the editor is
    in front. Other systems have no way to tell whether the host embedding the editor is in
    front (there a JUCE process embedded in a host's window never counts as foreground), so the
    box stays open there until one of the other routes closes it.
*/
class CallOutBoxCallback : public juce::ModalComponentManager::Callback
    , private juce::Timer
{
public:
    /** What the 200 ms check looks at. */
    struct ForegroundState
    {
        bool processInFront = true; // a window of this process is in front, or none is
        bool hasNativeWindow = false; // the box has a peer with a native handle
        bool embeddingApplicationInFront = false; // the box's top-level owner belongs to the process in front
    };

    enum class Platform
    {
        windows,
        other
    };

    /** Tells whether an open box must close; called every 200 ms. */
    using BackgroundCheck = std::function<bool (juce::Component& box)>;

    /**
        Shows content (which must not be null) in a new box pointing at area, in parent's
        coordinates, as a child of parent and within its bounds. The content is taken over: the
        caller's pointer is empty afterwards. The box stays valid until its modal state ends.
    */
    static ContextMenu& launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component* parent);

    /** The same, with the check that closes the box when the editor is in the background. */
    static ContextMenu& launch (std::unique_ptr<juce::Component> content,
                                juce::Rectangle<int> area,
                                juce::Component* parent,
                                BackgroundCheck isInBackground);

    /**
        Shows content pointing at anchor inside anchor's nearest ancestor of type Root (the
        editor's root view), with anchor's bounds converted into that ancestor's coordinates.
        Without such an ancestor, or without content, nothing shows: the content is destroyed
        and the result is null.
    */
    template <typename Root>
    static ContextMenu* launchInside (std::unique_ptr<juce::Component> content, juce::Component& anchor)
    {
        auto* root = anchor.findParentComponentOfClass<Root>();

        if (root == nullptr || content == nullptr)
            return nullptr;

        return &launch (std::move (content), root->getLocalArea (&anchor, anchor.getLocalBounds()), root);
    }

    /** The rule of the 200 ms check: on Windows, close when the process is not in front, the
        box has a native window and the application embedding it is not in front either. */
    static bool shouldDismiss (const ForegroundState& state, Platform platform);

    /** The state of a box on this system (on systems other than Windows only the first field means anything). */
    static ForegroundState getForegroundState (juce::Component& box);

    /** This system's check: shouldDismiss of getForegroundState. */
    static bool isInBackground (juce::Component& box);

    static constexpr Platform currentPlatform =
#if JUCE_WINDOWS
        Platform::windows;
#else
        Platform::other;
#endif

    static constexpr int checkIntervalMilliseconds = 200;

    ~CallOutBoxCallback() override;

    void modalStateFinished (int) override {}

private:
    CallOutBoxCallback (std::unique_ptr<juce::Component> content,
                        juce::Rectangle<int> area,
                        juce::Component* parent,
                        BackgroundCheck isInBackground);

    void timerCallback() override;

    std::unique_ptr<juce::Component> content;
    ContextMenu callout;
    BackgroundCheck backgroundCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutBoxCallback)
};
