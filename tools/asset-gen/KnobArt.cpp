/*
 * Draws rotary knobs as images, either one frame for a given value or a vertical film strip of
 * frames. Each frame has two layers: a static one with track, shadow and body, and on top of it
 * the value arc and pointer. The geometry for the knob's part feeds both layers, so they share one
 * centre and one set of radii. The strip renders the static layer once and reuses it for every
 * frame, so nothing that depends on the value may go into that layer.
 */
#include "KnobArt.h"

#include <gui/lookandfeel/Palette.h>

namespace asset_gen
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Angles run clockwise from 12 o'clock in radians. The range is symmetrical about the top:
// proportion 0.5 gives 1.2 pi + 0.8 pi = 2.0 pi, which is topAngle, and bipolar arcs rely on that.
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;
constexpr float topAngle = 2.0f * pi;

/** Radii and widths of one knob part, in frame pixels (the frame is 180 px: twice its size on screen). */
struct Geometry
{
    // The radius is that of the stroke's middle line. The glow is twice arcWidth wide, so it
    // reaches arcRadius + arcWidth: 78 + 9 = 87 px, just inside the 90 px from centre to edge.
    float arcRadius, arcWidth;
    float bodyOuter, bodyInner; // bodyInner > 0 makes the body a ring
    float pointerFrom, pointerTo, pointerWidth;
};

Geometry geometryFor (KnobStyle::Part part)
{
    switch (part)
    {
        case KnobStyle::Part::outerRing: return { 78.0f, 9.0f, 64.0f, 43.0f, 47.0f, 60.0f, 6.0f };
        // This knob has to fit the outer ring's hole: its glow ends at 30.5 + 5 = 35.5 px, and the
        // hole's radius is 43 px.
        case KnobStyle::Part::innerKnob: return { 30.5f, 5.0f, 23.5f, 0.0f, 7.0f, 18.0f, 5.0f };
        case KnobStyle::Part::single:
        default: return { 78.0f, 9.0f, 63.0f, 0.0f, 24.0f, 51.0f, 7.0f };
    }
}

juce::Path arc (juce::Point<float> c, float radius, float from, float to)
{
    juce::Path p;
    // A bipolar arc below the centre runs from the top back to a smaller angle, so the ends are
    // sorted first.
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f, juce::jmin (from, to), juce::jmax (from, to), true);
    return p;
}

juce::Path bodyShape (juce::Point<float> c, const Geometry& geo)
{
    juce::Path body;
    body.addEllipse (juce::Rectangle<float> (geo.bodyOuter * 2, geo.bodyOuter * 2).withCentre (c));

    if (geo.bodyInner > 0.0f)
    {
        // With the even-odd rule the second ellipse cuts a hole; under the non-zero rule the ring
        // could fill up as a disc.
        body.setUsingNonZeroWinding (false);
        body.addEllipse (juce::Rectangle<float> (geo.bodyInner * 2, geo.bodyInner * 2).withCentre (c));
    }

    return body;
}

/** Everything that does not move with the value: the shadow, the body and the arc's track. */
juce::Image drawStaticLayer (const KnobStyle& style)
{
    const auto geo = geometryFor (style.part);
    const auto size = knobFrameSize;
    const juce::Point<float> c (size / 2.0f, size / 2.0f);
    const juce::Rectangle<int> canvas (size, size);

    auto image = makeCanvas (size, size);
    juce::Graphics g (image);

    g.setColour (Palette::darkBackground);
    g.strokePath (arc (c, geo.arcRadius, startAngle, endAngle), { geo.arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    const auto body = bodyShape (c, geo);
    // The shadow scales with the arc width, so the small knob gets a smaller one: width 9 gives 9
    // px and an offset of 4.05 px, width 5 gives 5 px and 2.25 px. It must come before the body,
    // which covers its middle.
    drawSoftShadow (g, body, juce::Colours::black.withAlpha (0.55f), juce::roundToInt (geo.arcWidth), { 0.0f, geo.arcWidth * 0.45f }, canvas);

    const auto top = c.y - geo.bodyOuter;
    const auto bottom = c.y + geo.bodyOuter;
    g.setGradientFill (juce::ColourGradient (Palette::headerBackground.brighter (0.12f), c.x, top, Palette::background.darker (0.35f), c.x, bottom, false));
    g.fillPath (body);

    // A thin light edge on top and a dark one below give the flat body a little depth.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), c.x, top, juce::Colours::black.withAlpha (0.25f), c.x, bottom, false));
    g.strokePath (body, juce::PathStrokeType (geo.arcWidth * 0.2f));

    // A flat face inside the rim.
    if (geo.bodyInner <= 0.0f)
    {
        // A ring skips this step because the disc would cover its hole. For the single knob the
        // face radius is 63 * 0.82 = 51.66 px, which leaves a rim of about 11 px.
        const auto face = geo.bodyOuter * 0.82f;
        g.setColour (Palette::background.brighter (0.05f));
        g.fillEllipse (juce::Rectangle<float> (face * 2, face * 2).withCentre (c));
    }

    return image;
}

void drawValue (juce::Graphics& g, const KnobStyle& style, float proportion)
{
    const auto geo = geometryFor (style.part);
    const juce::Point<float> c (knobFrameSize / 2.0f, knobFrameSize / 2.0f);
    const auto angle = knobAngle (proportion);
    const auto from = style.bipolar ? topAngle : startAngle;

    // The tolerance absorbs float rounding around the arc's origin. A unipolar knob at 0 therefore
    // shows the bare track, without the dot that rounded caps would leave.
    if (std::abs (angle - from) > 0.001f)
    {
        const auto valueArc = arc (c, geo.arcRadius, from, angle);
        g.setColour (style.accent.withAlpha (0.18f));
        // The wide translucent stroke is the glow and goes first, so that the solid arc stays
        // crisp on top.
        g.strokePath (valueArc, { geo.arcWidth * 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        g.setColour (style.accent);
        g.strokePath (valueArc, { geo.arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }
    else if (style.bipolar)
    {
        // At the centre a short mark keeps the arc's colour in view.
        g.setColour (style.accent);
        g.fillEllipse (juce::Rectangle<float> (geo.arcWidth, geo.arcWidth).withCentre (pointOnCircle (c, geo.arcRadius, topAngle)));
    }

    juce::Path pointer;
    pointer.startNewSubPath (pointOnCircle (c, geo.pointerFrom, angle));
    pointer.lineTo (pointOnCircle (c, geo.pointerTo, angle));
    g.setColour (Palette::textWhite);
    g.strokePath (pointer, { geo.pointerWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}
} // namespace

float knobAngle (float proportion)
{
    // Out-of-range proportions are clamped, so the pointer stays on the track; 0.25 gives 1.2 pi +
    // 0.25 * 1.6 pi = 1.6 pi.
    return startAngle + juce::jlimit (0.0f, 1.0f, proportion) * (endAngle - startAngle);
}

juce::Image drawKnobFrame (const KnobStyle& style, float proportion)
{
    auto image = drawStaticLayer (style);
    juce::Graphics g (image);
    drawValue (g, style, proportion);
    return image;
}

juce::Image drawKnobStrip (const KnobStyle& style)
{
    const auto layer = drawStaticLayer (style);
    auto strip = makeCanvas (knobFrameSize, knobFrameSize * knobFrameCount);
    juce::Graphics g (strip);

    for (int i = 0; i < knobFrameCount; ++i)
    {
        // Dividing by the count less one puts the last frame at exactly 1. With 129 frames, frame
        // 64 is 64 / 128 = 0.5, the centre of a bipolar knob.
        const auto step = (float) i / (float) (knobFrameCount - 1);
        const auto proportion = style.reversed ? 1.0f - step : step;

        // Restores origin and clip after each frame; without it the offsets would add up from
        // frame to frame.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, i * knobFrameSize);
        // Keeps each frame's drawing out of its neighbours in the strip.
        g.reduceClipRegion (0, 0, knobFrameSize, knobFrameSize);
        g.drawImageAt (layer, 0, 0);
        drawValue (g, style, proportion);
    }

    return strip;
}
} // namespace asset_gen
