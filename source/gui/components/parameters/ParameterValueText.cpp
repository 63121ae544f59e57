/*
 * Turns typed text into values a knob can take and ties a label to the knob in both directions. A
 * text typed into the label goes through the knob's value-from-text function, where the guard
 * checks and limits it, and then back into the label as the knob's own wording.
 */
#include "ParameterValueText.h"

#include <gui/lookandfeel/Fonts.h>

#include <cmath>

namespace
{
/** A number leads the text: digits, possibly after a sign or a decimal point. */
bool startsWithNumber (const juce::String& text)
{
    // "-3.5 dB" passes because "-3.5" leads it; "Left" has no leading section and "+-" has no
    // digit, so both fail.
    return text.initialSectionContainingOnly ("+-.0123456789").containsAnyOf ("0123456789");
}

juce::String textForValue (juce::Slider& knob)
{
    const auto value = knob.getValue();
    return knob.textFromValueFunction != nullptr ? knob.textFromValueFunction (value) : knob.getTextFromValue (value);
}
} // namespace

void guardTypedValues (juce::Slider& knob)
{
    // The capture copies the old function before the assignment replaces it, so the new one wraps
    // it instead of calling itself.
    knob.valueFromTextFunction = [&knob, parse = knob.valueFromTextFunction] (const juce::String& text) {
        const auto current = knob.getValue();
        const auto trimmed = text.trim();

        if (! startsWithNumber (trimmed))
            return current;

        const auto typed = trimmed.getDoubleValue();

        if (! std::isfinite (typed))
            return current;

        const auto limited = juce::jlimit (knob.getMinimum(), knob.getMaximum(), typed);

        if (parse == nullptr)
            return limited;

        // With a range of -60 to 12, "99 dB" is parsed as the number 12, while "6 dB" reaches the
        // parser as typed, unit included.
        const auto value = parse (limited == typed ? trimmed : juce::String (limited));
        return std::isfinite (value) ? value : current;
    };
}

void bindValueLabel (juce::Label& label, juce::Slider& knob, juce::Colour colour, const juce::String& tooltip)
{
    knob.onValueChange = [&label, &knob] { label.setText (textForValue (knob), juce::dontSendNotification); };
    // Called once by hand so that the label has its text before the first change.
    knob.onValueChange();

    label.setColour (juce::Label::textColourId, colour);
    label.setFont (getRalewayBoldFont());
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (true, false, false);

    label.onTextChange = [&label, &knob] {
        const auto typed = knob.getValueFromText (label.getText());

        // An unchanged value starts no gesture, so the host hears nothing.
        if (typed != knob.getValue())
        {
            const juce::Slider::ScopedDragNotification gesture (knob);
            knob.setValue (typed, juce::sendNotificationSync);
        }

        // A text that changed nothing (no number, the same value) shows the value again.
        label.setText (textForValue (knob), juce::dontSendNotification);
    };

    label.setTooltip (tooltip);
}
