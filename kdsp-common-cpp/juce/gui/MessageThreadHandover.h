#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace kdsp
{
/**
    Runs fn (ComponentType&) at once where components may be touched: on the message thread, or
    on a thread that holds the message manager's lock (a plug-in wrapper builds its editor that
    way on some platforms). Anywhere else it is posted to the message thread, and dropped when
    the component is gone by the time it arrives, so a notification from a host thread never
    touches a closed editor.
*/
template <typename ComponentType, typename Fn>
void runOnMessageThread (ComponentType& component, Fn&& fn)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && mm->currentThreadHasLockedMessageManager())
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
