#pragma once

#include "ParameterTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/** A host parameter of one kind, with that kind's range, default and texts. */
class TypedParameter : public juce::RangedAudioParameter
{
public:
    TypedParameter (flat::ParameterType type,
                    juce::NormalisableRange<float> range,
                    float defaultValue,
                    bool inverted,
                    int versionHint);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** Called after every stored change with the new value in real units. */
    virtual void valueChanged (float newRealValue);

    flat::ParameterType getType() const noexcept { return type; }
    bool isInverted() const noexcept { return inverted; }
    float getRealValue() const noexcept { return value.load(); }
    /** Counts every stored change, so that a reader can tell a value set and set back since it
        last looked from no change at all. */
    std::uint32_t getChangeCount() const noexcept { return changes.load(); }
    bool getBoolValue() const { return getValue() >= 0.5f; }

    void resetToDefault();
    bool applyState (const std::unique_ptr<flat::ParameterValueT>& state);
    std::unique_ptr<flat::ParameterValueT> toState() const;

private:
    const flat::ParameterType type;
    std::atomic<float> value;
    std::atomic<std::uint32_t> changes { 0 };
    const juce::NormalisableRange<float> range;
    const float defaultValue;
    const bool inverted;
    std::function<juce::String (float, int)> valueToText;
    std::function<float (const juce::String&)> textToValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedParameter)
};

/**
    The parameter of a kind in a parameter list (a processor's or a context's), or nullptr.
    Parameter may be MainParameter where the caller needs the global parameter itself.
*/
template <typename Parameter = TypedParameter>
Parameter* findParameterOfType (const juce::Array<juce::AudioProcessorParameter*>& parameters, flat::ParameterType type)
{
    for (auto* p : parameters)
        if (auto* typed = dynamic_cast<Parameter*> (p); typed != nullptr && typed->getType() == type)
            return typed;

    return nullptr;
}
