/*
 * Holds a parameter's value in real units and converts to and from the host's 0 to 1 scale at the
 * edges. Host changes, resets and restored state all arrive in setValue, which stores the value,
 * counts the change and then calls valueChanged. Saved state carries the real value, so it is
 * converted on the way in but not on the way out.
 */
#include "TypedParameter.h"

#include <cmath>

// The value starts at the default without passing through setValue, so the change count stays 0
// and valueChanged is not called.
TypedParameter::TypedParameter (flat::ParameterType typeIn,
                                juce::NormalisableRange<float> rangeIn,
                                float defaultValueIn,
                                bool invertedIn,
                                int versionHint)
    : juce::RangedAudioParameter (juce::ParameterID { getParameterId (typeIn), versionHint }, getParameterName (typeIn)),
      type (typeIn),
      value (defaultValueIn),
      range (rangeIn),
      defaultValue (defaultValueIn),
      inverted (invertedIn)
{
    const auto decimals = getParameterDecimals (range);

    valueToText = [decimals] (float v, int maximumLength) {
        juce::String text (v, decimals);
        // A length of 0 or below means no limit; a limit of 3 cuts "12.50" to "12.".
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    };

    textToValue = [] (const juce::String& text) { return text.getFloatValue(); };
}

float TypedParameter::getValue() const
{
    return range.convertTo0to1 (value.load());
}

void TypedParameter::setValue (float newValue)
{
    // JUCE's range code passes NaN straight through; a NaN must never reach the taps.
    if (! std::isfinite (newValue))
        return;

    const auto newRealValue = range.convertFrom0to1 (newValue);
    value.exchange (newRealValue);
    // Raised after the store, so a reader that sees the new count and then loads the value gets
    // this value or a later one. Setting an equal value counts too.
    ++changes;
    valueChanged (newRealValue);
}

float TypedParameter::getDefaultValue() const
{
    return range.convertTo0to1 (defaultValue);
}

int TypedParameter::getNumSteps() const
{
    return flat::isBooleanParameterType (type) ? 2 : juce::RangedAudioParameter::getNumSteps();
}

bool TypedParameter::isDiscrete() const
{
    return flat::isBooleanParameterType (type);
}

bool TypedParameter::isBoolean() const
{
    return flat::isBooleanParameterType (type);
}

juce::String TypedParameter::getText (float normalisedValue, int maximumStringLength) const
{
    if (static_cast<int> (type) >= numParameterTypes)
        return {};

    // Shown in decibels with two decimals, such as "-6.00 dB", and as "-inf" from -100 down. The
    // maximum length is not applied here, nor to On and Off.
    if (type == flat::ParameterType::Volume || type == flat::ParameterType::LFE)
        return juce::Decibels::toString (range.convertFrom0to1 (normalisedValue), 2, -100.0f, true, "-inf");

    if (flat::isBooleanParameterType (type))
        return normalisedValue >= 0.5f ? "On" : "Off";

    return valueToText (range.convertFrom0to1 (normalisedValue), maximumStringLength);
}

float TypedParameter::getValueForText (const juce::String& text) const
{
    if (static_cast<int> (type) >= numParameterTypes)
        return 0.0f;

    if (flat::isBooleanParameterType (type))
    {
        const auto lower = text.toLowerCase();

        if (lower == "on" || lower == "yes" || lower == "true")
            return 1.0f;
        if (lower == "off" || lower == "no" || lower == "false")
            return 0.0f;

        // Other text is read as a whole number: "2" is on, while "0.5" reads as 0 and is off, as
        // is text without a number.
        return text.getIntValue() != 0 ? 1.0f : 0.0f;
    }

    auto realValue = textToValue (text);

    // "nan" and "inf" parse as numbers: read them like any other text that is not one.
    if (! std::isfinite (realValue))
        realValue = 0.0f;

    return range.convertTo0to1 (realValue);
}

void TypedParameter::valueChanged (float) {}

void TypedParameter::resetToDefault()
{
    setValueNotifyingHost (getDefaultValue());
}

bool TypedParameter::applyState (const std::unique_ptr<flat::ParameterValueT>& state)
{
    // A missing record or one of another type leaves the value untouched, and the caller learns of
    // it from the result.
    if (state == nullptr || state->type != type)
        return false;

    setValueNotifyingHost (range.convertTo0to1 (state->value));
    return true;
}

std::unique_ptr<flat::ParameterValueT> TypedParameter::toState() const
{
    auto state = std::make_unique<flat::ParameterValueT>();
    state->type = type;
    state->value = getRealValue();
    state->negative = false;
    return state;
}
