#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace kdsp
{
/**
    Runs fn (ComponentType&) on the message thread: at once when called there, else posted. A
    posted call is dropped when the component is gone by the time it arrives, so a notification
    from a host thread never touches a closed editor.
*/
template <typename ComponentType, typename Fn>
void runOnMessageThread (ComponentType& component, Fn&& fn)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        fn (component);
        return;
    }

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ComponentType> (&component), f = std::forward<Fn> (fn)]() mutable {
        if (auto* c = safe.getComponent())
            f (*c);
    });
}
} // namespace kdsp
