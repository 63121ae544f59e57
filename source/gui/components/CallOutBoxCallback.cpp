/*
 * Opens a modal call-out box on construction, then polls a replaceable check from a timer and
 * dismisses the box once the check says so. Dismissing only ends the modal state; the object
 * itself goes afterwards, through the modal manager. The default check gathers a ForegroundState
 * from the window system and hands it to shouldDismiss, which makes no system calls and so decides
 * from its arguments alone.
 */
#include "CallOutBoxCallback.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>

namespace
{
DWORD getProcessOf (HWND window)
{
    // GetForegroundWindow can return null while activation moves between windows; the id then
    // stays 0, which matches no window's process.
    DWORD processId = 0;

    if (window != nullptr)
        GetWindowThreadProcessId (window, &processId);

    return processId;
}
} // namespace
#endif

ContextMenu& CallOutBoxCallback::launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component* parent)
{
    return launch (std::move (content), area, parent, &CallOutBoxCallback::isInBackground);
}

ContextMenu& CallOutBoxCallback::launch (std::unique_ptr<juce::Component> content,
                                         juce::Rectangle<int> area,
                                         juce::Component* parent,
                                         BackgroundCheck isInBackground)
{
    jassert (content != nullptr); // callers check before they launch

    // The modal manager owns the callback from here on and deletes it when the box closes.
    auto* callback = new CallOutBoxCallback (std::move (content), area, parent, std::move (isInBackground));
    return callback->callout;
}

CallOutBoxCallback::CallOutBoxCallback (std::unique_ptr<juce::Component> contentIn,
                                        juce::Rectangle<int> area,
                                        juce::Component* parent,
                                        BackgroundCheck isInBackground)
    : content (std::move (contentIn)),
      callout (*content, area, parent),
      backgroundCheck (std::move (isInBackground))
{
    callout.setVisible (true);
    // The last argument is false because the box is a member: the manager must delete only this
    // callback, never the box by itself.
    callout.enterModalState (true, this, false);
    startTimer (checkIntervalMilliseconds);
}

CallOutBoxCallback::~CallOutBoxCallback()
{
    stopTimer();
    // The members go in reverse order: the box before the content it shows.
}

void CallOutBoxCallback::timerCallback()
{
    // Calling an empty std::function throws, so a missing check means the timer never dismisses.
    if (backgroundCheck && backgroundCheck (callout))
    {
        stopTimer();
        callout.dismiss();
    }
}

bool CallOutBoxCallback::shouldDismiss (const ForegroundState& state, Platform platform)
{
    if (platform != Platform::windows)
        return false;

    // With the host in front the last term is false and the box stays; with a third application in
    // front all three hold and it closes.
    return ! state.processInFront && state.hasNativeWindow && ! state.embeddingApplicationInFront;
}

CallOutBoxCallback::ForegroundState CallOutBoxCallback::getForegroundState (juce::Component& box)
{
    ForegroundState state;
    state.processInFront = juce::Process::isForegroundProcess();

    auto* peer = box.getPeer();
    auto* handle = peer != nullptr ? peer->getNativeHandle() : nullptr;
    state.hasNativeWindow = handle != nullptr;

#if JUCE_WINDOWS
    // GA_ROOTOWNER climbs from the embedded editor to the host's top-level window. Comparing
    // processes, not windows, lets any window of the host count as in front.
    if (handle != nullptr)
        state.embeddingApplicationInFront = getProcessOf (GetForegroundWindow()) == getProcessOf (GetAncestor (static_cast<HWND> (handle), GA_ROOTOWNER));
#endif

    return state;
}

bool CallOutBoxCallback::isInBackground (juce::Component& box)
{
    // Nothing to ask elsewhere: skip the query of the window system.
    if constexpr (currentPlatform != Platform::windows)
        return false;

    return shouldDismiss (getForegroundState (box), currentPlatform);
}
