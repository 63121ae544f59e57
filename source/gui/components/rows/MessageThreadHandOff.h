#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    For model notifications that may come from a host thread: off the message thread, posts the
    work to it and returns true; there it runs only if the component still exists. On the
    message thread it returns false and the caller does the work itself.

    The safe pointer must have been made on the message thread (a member set in the component's
    constructor): a component's weak-reference master is created on first use, which is not
    safe to race.
*/
template <typename ComponentType>
bool deferToMessageThread (const juce::Component::SafePointer<ComponentType>& component, std::function<void (ComponentType&)> work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;

    juce::MessageManager::callAsync ([component, work = std::move (work)] {
        if (auto* c = component.getComponent())
            work (*c);
    });

    return true;
}
