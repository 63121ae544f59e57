#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    For model notifications that may come from a host thread: off the message thread, posts the
    work to it and returns true; there it runs only if the component still exists. Where
    components may be touched it returns false and the caller does the work itself. Unlike
    kdsp::runOnMessageThread, the caller keeps its own arguments for the direct path and the
    posted work reads the model again, as it is when it runs.

    The safe pointer must have been made on the message thread (a member set in the component's
    constructor): a component's weak-reference master is created on first use, which is not
    safe to race.
*/
template <typename ComponentType>
bool deferToMessageThread (const juce::Component::SafePointer<ComponentType>& component, std::function<void (ComponentType&)> work)
{
    // The message thread, or a thread holding its lock (some wrappers build the editor so),
    // may touch components at once.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->currentThreadHasLockedMessageManager())
        return false;

    juce::MessageManager::callAsync ([component, work = std::move (work)] {
        if (auto* c = component.getComponent())
            work (*c);
    });

    return true;
}
