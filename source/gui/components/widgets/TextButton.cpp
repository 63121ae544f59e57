/*
 * Paints the button in one pass, with an optional background and then the caption, reading the
 * public font, indent and justification afresh on each paint.
 */
#include "TextButton.h"

#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>

TextButton::TextButton (const juce::String& name) : juce::Button (name), font (getRalewayMediumFont (0.0f)) {}

TextButton::~TextButton() = default;

// JUCE reports a pressed button as highlighted too, so pressing looks like hovering.
void TextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto bounds = getLocalBounds();

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (Palette::buttonBackground);
        g.fillRect (bounds);
    }

    g.setFont (font);
    g.setColour (shouldDrawButtonAsHighlighted ? Palette::textWhite : Palette::textGrey);

    // The indent is held between zero and the width: a 6 px wide button with an indent of 10 trims
    // 6, leaving no area and so no text.
    const auto cut = juce::jmin (bounds.getWidth(), textIndent);
    const auto area = bounds.withTrimmedLeft (juce::jmax (0, cut));

    if (! area.isEmpty())
        g.drawFittedText (getButtonText(), area, justification, 1);
}
