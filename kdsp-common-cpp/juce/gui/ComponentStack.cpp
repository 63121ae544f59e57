/*
 * Keeps the views in a vector whose back is the visible one: push hides the old back before
 * adding, pop deletes the back and then shows the new one.
 */
#include "ComponentStack.h"

namespace kdsp
{
ComponentStack::~ComponentStack()
{
    // Top first, so that no view is ever shown again while the stack unwinds.
    while (! components.empty())
        components.pop_back();
}

void ComponentStack::push (std::unique_ptr<juce::Component> component)
{
    if (component == nullptr)
        return;

    if (auto* current = top())
        current->setVisible (false);

    auto& added = *components.emplace_back (std::move (component));
    added.setBounds (getLocalBounds());
    addAndMakeVisible (added);
}

void ComponentStack::pop()
{
    if (components.empty())
        return;

    // A juce::Component leaves its parent when it is deleted, so no separate removal is needed.
    components.pop_back();

    if (auto* current = top())
        current->setVisible (true);
}

juce::Component* ComponentStack::top() const noexcept
{
    return components.empty() ? nullptr : components.back().get();
}

void ComponentStack::resized()
{
    // Hidden views are resized too, so one uncovered by pop already has the right bounds.
    for (auto& component : components)
        component->setBounds (getLocalBounds());
}
} // namespace kdsp
