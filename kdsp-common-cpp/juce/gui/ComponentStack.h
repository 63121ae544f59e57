#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kdsp
{
/**
    Owns a stack of full-size views and shows only the top one. Covered views are hidden, not
    removed, so a view popped back into sight keeps its state.
*/
class ComponentStack : public juce::Component
{
public:
    ComponentStack() = default;
    ~ComponentStack() override;

    /** Hides the current top and shows the new component over it; an empty pointer is ignored. */
    void push (std::unique_ptr<juce::Component> component);

    /** Deletes the top component and shows the one below it; nothing on an empty stack. */
    void pop();

    juce::Component* top() const noexcept;
    size_t size() const noexcept { return components.size(); }

    void resized() override;

private:
    std::vector<std::unique_ptr<juce::Component>> components;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentStack)
};
} // namespace kdsp
