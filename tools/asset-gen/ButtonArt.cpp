/*
 * Draws the feature buttons and the settings button, each either off in grey or on in its accent.
 * drawButton paints from back to front: body, glow, rim, indicator, then the caption or the gear.
 * Sizes are written in screen pixels times unit, so 1.5f * unit is 6 image pixels. The second
 * accent matters just in the on state, where it colours the end of the rim and the caption after
 * the slash.
 */
#include "ButtonArt.h"

#include <gui/lookandfeel/Palette.h>

namespace asset_gen
{
namespace
{
constexpr float unit = 4.0f; // image pixels per screen pixel

/** The gear of the settings button: a toothed wheel with a hole. */
juce::Path gear (juce::Point<float> c, float radius)
{
    constexpr int teeth = 8;
    const auto inner = radius * 0.74f;
    const auto pi = juce::MathConstants<float>::pi;

    juce::Path p;

    // Four points make one tooth: inner, outer, outer, inner. Steps are 11.25 degrees, shifted
    // back by half a step, so the first tooth's tip runs from 5.625 to 16.875 degrees.
    for (int i = 0; i < teeth * 4; ++i)
    {
        const auto angle = (float) i * 2.0f * pi / (float) (teeth * 4) - pi / (float) (teeth * 4);
        const auto onTooth = (i % 4 == 1 || i % 4 == 2);
        const auto point = pointOnCircle (c, onTooth ? radius : inner, angle);

        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }

    p.closeSubPath();
    p = p.createPathWithRoundedCorners (radius * 0.08f);
    // Even-odd filling turns the ellipse into a hole. It is added after the rounding, which
    // therefore works on the teeth alone.
    p.setUsingNonZeroWinding (false);
    p.addEllipse (juce::Rectangle<float> (radius * 0.74f, radius * 0.74f).withCentre (c));
    return p;
}

juce::ColourGradient rimGradient (const ButtonStyle& style, juce::Rectangle<float> area, bool on)
{
    if (! on)
        return juce::ColourGradient::vertical (Palette::headerBackground.brighter (0.25f), area.getY(), Palette::headerBackground, area.getBottom());

    // Without a second accent both ends get the same colour, so the rim is plain. The gradient
    // spans the given area, which lets the body and the small indicator each show the full change.
    const auto right = style.secondAccent.isTransparent() ? style.accent : style.secondAccent;
    return juce::ColourGradient::horizontal (style.accent, area.getX(), right, area.getRight());
}

void drawCaption (juce::Graphics& g, const ButtonStyle& style, bool on, juce::Rectangle<float> area, const ArtFonts& fonts)
{
    const auto font = fonts.bold (9.5f * unit);
    constexpr float spacing = 0.06f;

    // Even a single colour goes through drawTwoToneText, so the letters of a caption sit in the
    // same place on and off.
    if (! on)
        drawTwoToneText (g, style.caption, font, spacing, area, Palette::textGrey, Palette::textGrey, Palette::textGrey);
    else if (style.secondAccent.isTransparent())
        drawTwoToneText (g, style.caption, font, spacing, area, style.accent, style.accent, style.accent);
    else
        drawTwoToneText (g, style.caption, font, spacing, area, style.accent, Palette::textWhite.withAlpha (0.7f), style.secondAccent);
}
} // namespace

juce::Image drawButton (const ButtonStyle& style, bool on, const ArtFonts& fonts)
{
    auto image = makeCanvas (buttonWidth, buttonHeight);
    juce::Graphics g (image);

    // 1.5 px free around the body on screen, 3.5 px below it, so that it sits level with the bar's tray.
    const juce::Rectangle<float> body (1.5f * unit, 1.5f * unit, (float) buttonWidth - 3.0f * unit, (float) buttonHeight - 5.0f * unit);
    const auto corner = 5.0f * unit;

    juce::Path shape;
    shape.addRoundedRectangle (body, corner);

    const auto fill = on ? Palette::darkBackground.interpolatedWith (style.accent, 0.14f) : Palette::background;
    g.setColour (fill);
    g.fillPath (shape);

    // A soft glow of the accent inside an "on" button.
    if (on)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        // A radial gradient centred on the bottom edge, fading to nothing at a distance of the
        // body's height.
        g.setGradientFill (juce::ColourGradient (style.accent.withAlpha (0.22f), body.getCentreX(), body.getBottom(), style.accent.withAlpha (0.0f), body.getCentreX(), body.getY(), true));
        g.fillRect (body);
    }

    g.setGradientFill (rimGradient (style, body, on));
    g.strokePath (shape, juce::PathStrokeType (on ? 0.75f * unit : 0.5f * unit));

    // The indicator below the caption: dim when off, lit when on.
    const auto indicator = juce::Rectangle<float> (10.0f * unit, 1.25f * unit).withCentre ({ body.getCentreX(), body.getBottom() - 4.5f * unit });

    // Each branch leaves its brush set for the shared fill of the indicator below.
    if (on)
    {
        g.setColour (style.accent.withAlpha (0.35f));
        g.fillRoundedRectangle (indicator.expanded (0.75f * unit), 1.25f * unit);
        g.setGradientFill (rimGradient (style, indicator, true));
    }
    else
    {
        g.setColour (Palette::darkBackground.withAlpha (0.8f));
    }

    g.fillRoundedRectangle (indicator, 0.625f * unit);

    // Keeps the caption or gear clear of the indicator: the content ends at y 82, while the
    // indicator's halo starts at 86.5.
    const auto content = body.withTrimmedBottom (7.0f * unit).withTrimmedTop (1.0f * unit);

    if (style.caption.isEmpty())
    {
        g.setColour (on ? style.accent : Palette::textGrey);
        g.fillPath (gear (content.getCentre(), 6.5f * unit));
    }
    else
    {
        drawCaption (g, style, on, content, fonts);
    }

    return image;
}
} // namespace asset_gen
