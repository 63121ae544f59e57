#pragma once

#include <juce_graphics/juce_graphics.h>

namespace asset_gen
{
/** The three embedded typefaces, loaded from the font files the module embeds. */
struct ArtFonts
{
    juce::Typeface::Ptr ralewayBold, ralewayMedium, robotoBold;

    juce::Font bold (float height) const { return juce::Font (ralewayBold).withHeight (height); }
    juce::Font medium (float height) const { return juce::Font (ralewayMedium).withHeight (height); }
    juce::Font roboto (float height) const { return juce::Font (robotoBold).withHeight (height); }
};

/** A transparent ARGB image. */
juce::Image makeCanvas (int width, int height);

/** Blurs a single-channel image in place: three box passes each way, close to a Gaussian of about the radius. */
void blurMask (juce::Image& mask, int radius);

/** Draws a soft shadow of the filled path: its mask blurred by the radius, moved by the offset. */
void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<float> offset, juce::Rectangle<int> canvas);

/** Darkens the inside of the path along its top edge, as if the surface were sunk into the panel. */
void drawInnerShade (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<float> offset, juce::Rectangle<int> canvas);

/** A sunken text field: a rounded rectangle in the field colour with an inner shade and a faint lower highlight. */
void drawField (juce::Graphics& g, juce::Rectangle<float> area, float corner, float unit, juce::Rectangle<int> canvas);

/** Draws a single line of text centred in the area, letters spaced by the factor of the height. */
void drawSpacedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float spacing, juce::Rectangle<float> area, juce::Justification justification = juce::Justification::centred);

/**
    drawSpacedText in two colours: the part before the first '/' in the first, the slash in the
    middle colour, the rest in the second. Without a slash, all in the first.
*/
void drawTwoToneText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float spacing, juce::Rectangle<float> area, juce::Colour first, juce::Colour middle, juce::Colour second);

/** The width the text takes with drawSpacedText. */
float spacedTextWidth (const juce::String& text, const juce::Font& font, float spacing);

/** A point at an angle measured clockwise from 12 o'clock, as JUCE's rotary sliders measure it. */
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle);
} // namespace asset_gen
