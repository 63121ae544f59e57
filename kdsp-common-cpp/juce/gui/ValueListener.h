#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

namespace kdsp
{
/**
    Forwards the changes of one juce::Value to a function. The held copy shares the value's
    source, so writing through it reaches every other holder of that value.
*/
class ValueListener : public juce::Value::Listener
{
public:
    ValueListener() = default;
    ~ValueListener() override;

    /** Stops listening to the previous value, listens to this one and reports it at once. */
    void listenTo (const juce::Value& value);

    /** Writes through the held value; false when none is held. */
    bool setValue (const juce::var& newValue);

    bool isListening() const noexcept { return value.has_value(); }

    void valueChanged (juce::Value& changed) override;

    std::function<void (const juce::Value&)> onValueChanged;

private:
    std::optional<juce::Value> value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueListener)
};
} // namespace kdsp
