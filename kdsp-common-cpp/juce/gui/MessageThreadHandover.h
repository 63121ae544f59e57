#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace kdsp
{
/**
    True where components may be touched at once: on the message thread, or on a thread that
    holds the message manager's lock (a plug-in wrapper builds its editor that way on some
    platforms).
*/
inline bool mayTouchComponents()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

/**
    For notifications that may come from a host thread. Where components may be touched it
    returns false and the caller does the work itself, with the arguments it was given;
    anywhere else it posts work (ComponentType&) to the message thread and returns true. The
    posted work runs only if the component still exists then, so it should read the model again
    rather than trust what the notification carried.

    The safe pointer must have been made on the message thread (a member set in the component's
    constructor): a component's weak-reference master is created on first use, which is not
    safe to race.
*/
template <typename ComponentType, typename Fn>
bool postUnlessOnMessageThread (const juce::Component::SafePointer<ComponentType>& component, Fn&& work)
{
    if (mayTouchComponents())
        return false;

    juce::MessageManager::callAsync ([component, w = std::forward<Fn> (work)]() mutable {
        if (auto* c = component.getComponent())
            w (*c);
    });

    return true;
}

/**
    Runs fn (ComponentType&) at once where components may be touched, and otherwise posts it
    to the message thread, where it is dropped if the component is gone by then: a notification
    from a host thread never touches a closed editor. The same rule about the safe pointer's
    thread holds as for postUnlessOnMessageThread.
*/
template <typename ComponentType, typename Fn>
void runOnMessageThread (const juce::Component::SafePointer<ComponentType>& component, Fn&& fn)
{
    if (mayTouchComponents())
    {
        if (auto* c = component.getComponent())
            fn (*c);

        return;
    }

    postUnlessOnMessageThread (component, std::forward<Fn> (fn));
}
} // namespace kdsp
