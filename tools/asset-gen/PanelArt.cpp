#include "PanelArt.h"

#include <gui/lookandfeel/Palette.h>

namespace asset_gen
{
namespace
{
juce::Path roundedRect (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

/** A raised panel: a gentle top-lit fill, a light upper edge and a soft shadow under it. */
void drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner, float unit, juce::Colour top, juce::Colour bottom, juce::Rectangle<int> canvas, bool withShadow)
{
    const auto shape = roundedRect (area, corner);

    if (withShadow)
        drawSoftShadow (g, shape, juce::Colours::black.withAlpha (0.45f), juce::roundToInt (4.0f * unit), { 0.0f, 1.5f * unit }, canvas);

    g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
    g.fillPath (shape);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.12f), area.getY(), juce::Colours::white.withAlpha (0.0f), area.getY() + 12.0f * unit));
    g.strokePath (roundedRect (area.reduced (0.25f * unit), corner), juce::PathStrokeType (0.5f * unit));
}

/** A sunken tray: darker than its surroundings, shaded along its top edge. */
void drawTray (juce::Graphics& g, juce::Rectangle<float> area, float corner, float unit, juce::Colour colour, juce::Rectangle<int> canvas)
{
    const auto shape = roundedRect (area, corner);
    g.setColour (colour);
    g.fillPath (shape);
    drawInnerShade (g, shape, juce::Colours::black.withAlpha (0.5f), juce::roundToInt (2.5f * unit), { 0.0f, 1.0f * unit }, canvas);

    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.strokePath (roundedRect (area.translated (0.0f, 0.5f * unit), corner), juce::PathStrokeType (0.5f * unit));
}

/** A round well for a knob, sunk into the panel. */
void drawWell (juce::Graphics& g, juce::Point<float> centre, float radius, float unit, juce::Rectangle<int> canvas)
{
    juce::Path well;
    well.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    g.setColour (Palette::tileBackground);
    g.fillPath (well);
    drawInnerShade (g, well, juce::Colours::black.withAlpha (0.6f), juce::roundToInt (3.0f * unit), { 0.0f, 1.5f * unit }, canvas);
}
} // namespace

juce::Image drawLogo (const ArtFonts& fonts)
{
    constexpr int width = 888, height = 80;
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);

    // The mark: a sound and its two fading echoes.
    const float radii[] = { 26.0f, 17.0f, 10.0f };
    const float alphas[] = { 1.0f, 0.62f, 0.32f };
    float x = 4.0f;

    for (int i = 0; i < 3; ++i)
    {
        g.setColour (Palette::accentPink.withAlpha (alphas[i]));
        g.fillEllipse (x, height / 2.0f - radii[i], radii[i] * 2.0f, radii[i] * 2.0f);
        x += radii[i] * 2.0f + 6.0f;
    }

    const auto textLeft = x + 18.0f;
    const auto available = (float) width - textLeft - 4.0f;
    constexpr float spacing = 0.12f;

    // The wordmark fills the width, up to a height that leaves room above and below.
    auto name = fonts.bold (60.0f);
    auto suffix = fonts.medium (60.0f);
    const auto gap = 22.0f;
    const auto total = spacedTextWidth ("KESTRELMOORS", name, spacing) + gap + spacedTextWidth ("DSP", suffix, spacing);
    const auto fit = juce::jmin (64.0f / 60.0f, available / total);
    name = name.withHeight (name.getHeight() * fit);
    suffix = suffix.withHeight (suffix.getHeight() * fit);

    const juce::Rectangle<float> line (textLeft, 0.0f, available, (float) height);
    g.setColour (Palette::textWhite);
    drawSpacedText (g, "KESTRELMOORS", name, spacing, line, juce::Justification::centredLeft);

    g.setColour (Palette::accentPink);
    drawSpacedText (g, "DSP", suffix, spacing, line.withTrimmedLeft (spacedTextWidth ("KESTRELMOORS", name, spacing) + gap * fit), juce::Justification::centredLeft);

    return image;
}

juce::Image drawButtonBarBackground()
{
    constexpr int width = 1148, height = 156;
    constexpr float unit = 4.0f;
    const juce::Rectangle<int> canvas (width, height);
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);

    // The buttons' images lie at y 8..39 on screen; their bodies end 3.5 px above the bottom.
    const juce::Rectangle<float> tray (1.0f * unit, 6.0f * unit, (float) width - 2.0f * unit, (float) height - 6.0f * unit);
    drawTray (g, tray, 7.0f * unit, unit, Palette::tileBackground, canvas);

    // A divider between the four switches and Clear All (Pitch ends at 220, Clear All starts at 233).
    g.setColour (Palette::headerBackground);
    g.fillRoundedRectangle (juce::Rectangle<float> (0.5f * unit, 20.0f * unit).withCentre ({ 226.5f * unit, tray.getCentreY() + 0.5f * unit }), 0.25f * unit);

    return image;
}

juce::Image drawDryWetBackground()
{
    constexpr int width = 760, height = 216;
    constexpr float unit = 4.0f;
    const juce::Rectangle<int> canvas (width, height);
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);

    drawTray (g, juce::Rectangle<float> (0.5f * unit, 0.5f * unit, (float) width - 1.0f * unit, (float) height - 1.0f * unit), 8.0f * unit, unit, Palette::tileBackground, canvas);

    // The knob's text box lies at x 85..125, y 25..45 of the section (the 40 px left of the knob's
    // area, which starts right of the caption's 9 + 76 px), and this image covers it from y 8.
    drawField (g, juce::Rectangle<float> (86.0f * unit, 18.0f * unit, 38.0f * unit, 19.0f * unit), 4.0f * unit, unit, canvas);

    // The knob is 60 px square at x 130..190, from y 5 of the section.
    drawWell (g, { 160.0f * unit, 27.0f * unit }, 25.5f * unit, unit, canvas);
    return image;
}

juce::Image drawTileBackground()
{
    constexpr int width = 628, height = 608;
    constexpr float unit = 4.0f;
    const juce::Rectangle<int> canvas (width, height);
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);

    // The tile draws this image from y -3 at a quarter of its size; the card spans y 2..147 of the tile.
    const juce::Rectangle<float> card (3.0f * unit, 5.0f * unit, 150.0f * unit, 145.0f * unit);
    drawRaisedPanel (g, card, 8.0f * unit, unit, Palette::headerBackground, Palette::headerBackground.interpolatedWith (Palette::background, 0.7f), canvas, true);

    // The title column (x 12..32) and the knob (30, 23, 90 x 90) of the tile.
    g.setColour (Palette::background.withAlpha (0.55f));
    g.fillRect (juce::Rectangle<float> (37.0f * unit, 18.0f * unit, 0.5f * unit, 116.0f * unit));

    drawWell (g, { 75.0f * unit, 71.0f * unit }, 44.0f * unit, unit, canvas);
    return image;
}

juce::Image drawTileTitle (const juce::String& text, juce::Colour colour, juce::Colour secondColour, const ArtFonts& fonts)
{
    constexpr int width = 80, height = 560;
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);

    // Drawn on its side: the text runs along the image's height, read from the bottom up.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, (float) height));

    const juce::Rectangle<float> line (0.0f, 0.0f, (float) height, (float) width);
    const auto second = secondColour.isTransparent() ? colour : secondColour;
    const auto slash = secondColour.isTransparent() ? colour : Palette::textGrey;
    drawTwoToneText (g, text, fonts.bold (46.0f), 0.16f, line, colour, slash, second);
    return image;
}

juce::Image drawMenuPanel()
{
    constexpr int width = 348, height = 240;
    constexpr float unit = 2.0f;
    const juce::Rectangle<int> canvas (width, height);
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);

    // 5 px of shadow room at the sides and the top, 7 px below; no vertical gradient, so any
    // band of the middle is the same as any other.
    const juce::Rectangle<float> panel (5.0f * unit, 4.0f * unit, (float) width - 10.0f * unit, (float) height - 11.0f * unit);
    const auto shape = roundedRect (panel, 8.0f * unit);

    drawSoftShadow (g, shape, juce::Colours::black.withAlpha (0.5f), juce::roundToInt (4.0f * unit), { 0.0f, 2.0f * unit }, canvas);
    g.setColour (Palette::headerBackground);
    g.fillPath (shape);
    g.setColour (Palette::headerBackground.brighter (0.18f));
    g.strokePath (roundedRect (panel.reduced (0.5f * unit), 7.5f * unit), juce::PathStrokeType (1.0f * unit));
    return image;
}

juce::Image slice (const juce::Image& source, int y, int height)
{
    return source.getClippedImage ({ 0, y, source.getWidth(), height }).createCopy();
}

juce::Image drawFieldBackground (int width, int height)
{
    constexpr float unit = 2.0f;
    const juce::Rectangle<int> canvas (width, height);
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);
    drawField (g, canvas.toFloat().reduced (0.5f * unit), 4.0f * unit, unit, canvas);
    return image;
}
} // namespace asset_gen
