/*
 * Provides the drawing helpers shared by the asset art: blurred shadows and shades, sunken fields,
 * letter-spaced text and points on a circle. For a shadow or shade, a path is rendered into a
 * single-channel mask covering the canvas rectangle, the mask is blurred, and the result is
 * painted as the alpha of a colour. Text helpers measure without the gap after the last letter,
 * and both centring and the two-tone cut rely on that measure. Nothing is kept between calls, but
 * the caller's current colour or font can come back changed.
 */
#include "ArtStyle.h"

#include <gui/lookandfeel/Palette.h>

#include <cmath>
#include <vector>

namespace asset_gen
{
namespace
{
void boxBlurLine (juce::uint8* p, int count, int stride, int radius, std::vector<int>& buffer)
{
    buffer.resize ((size_t) count);

    // The sum still needs original values of pixels already overwritten, so it reads from this
    // copy.
    for (int i = 0; i < count; ++i)
        buffer[(size_t) i] = p[i * stride];

    const auto window = 2 * radius + 1;
    int sum = 0;

    for (int i = -radius; i <= radius; ++i)
        sum += buffer[(size_t) juce::jlimit (0, count - 1, i)];

    for (int i = 0; i < count; ++i)
    {
        // Half the window is added to round to nearest. The sum then moves on one pixel, gaining
        // the one entering on the right and losing the one leaving on the left.
        p[i * stride] = (juce::uint8) ((sum + window / 2) / window);
        sum += buffer[(size_t) juce::jmin (count - 1, i + radius + 1)] - buffer[(size_t) juce::jmax (0, i - radius)];
    }
}

juce::Image renderMask (const juce::Path& path, juce::Point<float> offset, juce::Rectangle<int> canvas)
{
    juce::Image mask (juce::Image::SingleChannel, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g (mask);
    g.setColour (juce::Colours::white);
    // Subtracting the canvas origin maps its top left corner to mask pixel 0, 0; drawing the mask
    // back at that origin undoes it.
    g.fillPath (path, juce::AffineTransform::translation (offset.x - (float) canvas.getX(), offset.y - (float) canvas.getY()));
    return mask;
}
} // namespace

juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

void blurMask (juce::Image& mask, int radius)
{
    if (radius < 1)
        return;

    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
    std::vector<int> buffer;
    // Half the radius per box, since the three passes widen each other: 12 gives boxes of radius
    // 6, 13 pixels wide.
    const auto boxRadius = juce::jmax (1, radius / 2);

    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < data.height; ++y)
            boxBlurLine (data.getLinePointer (y), data.width, data.pixelStride, boxRadius, buffer);

        for (int x = 0; x < data.width; ++x)
            boxBlurLine (data.getPixelPointer (x, 0), data.height, data.lineStride, boxRadius, buffer);
    }
}

void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<float> offset, juce::Rectangle<int> canvas)
{
    auto mask = renderMask (path, offset, canvas);
    blurMask (mask, radius);
    g.setColour (colour);
    // The last argument makes JUCE use the mask as alpha for the current colour.
    g.drawImageAt (mask, canvas.getX(), canvas.getY(), true);
}

void drawInnerShade (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<float> offset, juce::Rectangle<int> canvas)
{
    juce::Path outside;
    // With even-odd filling the path becomes a hole in the rectangle. The rectangle reaches four
    // radii past the canvas, so its own edge stays out of the mask when the offset moves it.
    outside.setUsingNonZeroWinding (false);
    outside.addRectangle (canvas.toFloat().expanded ((float) radius * 4.0f));
    outside.addPath (path);

    auto mask = renderMask (outside, offset, canvas);
    blurMask (mask, radius);

    juce::Graphics::ScopedSaveState state (g);
    // The blurred surroundings spill over the path's edge, and the clip keeps just the part that
    // falls inside.
    g.reduceClipRegion (path);
    g.setColour (colour);
    g.drawImageAt (mask, canvas.getX(), canvas.getY(), true);
}

void drawField (juce::Graphics& g, juce::Rectangle<float> area, float corner, float unit, juce::Rectangle<int> canvas)
{
    juce::Path field;
    field.addRoundedRectangle (area, corner);

    g.setColour (Palette::fieldBackground);
    g.fillPath (field);
    drawInnerShade (g, field, juce::Colours::black.withAlpha (0.55f), juce::roundToInt (3.0f * unit), { unit, unit }, canvas);

    // A faint lip along the lower edge lifts the field off the panel.
    juce::Path lip;
    lip.addRoundedRectangle (area.translated (0.0f, 0.5f * unit), corner);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.strokePath (lip, juce::PathStrokeType (0.5f * unit));
}

float spacedTextWidth (const juce::String& text, const juce::Font& font, float spacing)
{
    // JUCE adds the extra space after each letter, the last one too, so one gap is taken off.
    return font.withExtraKerningFactor (spacing).getStringWidthFloat (text) - font.getHeight() * spacing;
}

void drawSpacedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float spacing, juce::Rectangle<float> area, juce::Justification justification)
{
    const auto spaced = font.withExtraKerningFactor (spacing);
    const auto width = spacedTextWidth (text, font, spacing);

    // Place the inked width (the trailing letter space left out), then let JUCE draw from the left.
    auto x = area.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - width / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - width;

    g.setFont (spaced);
    // The box is one font height wider than the text, leaving room for the trailing gap.
    g.drawText (text, juce::Rectangle<float> (x, area.getY(), width + font.getHeight(), area.getHeight()), juce::Justification::centredLeft, false);
}

void drawTwoToneText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float spacing, juce::Rectangle<float> area, juce::Colour first, juce::Colour middle, juce::Colour second)
{
    const auto split = text.indexOfChar ('/');

    if (split < 0)
    {
        g.setColour (first);
        drawSpacedText (g, text, font, spacing, area);
        return;
    }

    // The whole text in each colour, clipped to that colour's part.
    const auto left = area.getCentreX() - spacedTextWidth (text, font, spacing) / 2.0f;
    // The cut falls in the middle of the gap before the slash. At height 38 and spacing 0.06 the
    // gap is 2.28 pixels, so the cut lies 1.14 past the last letter.
    const auto cut = left + spacedTextWidth (text.substring (0, split), font, spacing) + font.getHeight() * spacing * 0.5f;
    const auto slash = spacedTextWidth ("/", font, spacing) + font.getHeight() * spacing;

    const std::pair<juce::Rectangle<float>, juce::Colour> parts[] = {
        { area.withRight (cut), first },
        { area.withLeft (cut).withWidth (slash), middle },
        { area.withLeft (cut + slash), second },
    };

    for (const auto& [clip, colour] : parts)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Clips grow outwards to whole pixels, so neighbours may overlap by a pixel, where the
        // later colour is painted over the earlier.
        g.reduceClipRegion (clip.getSmallestIntegerContainer());
        g.setColour (colour);
        drawSpacedText (g, text, font, spacing, area);
    }
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // Image y grows downwards, hence the minus: angle 0 gives the top, half pi the right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace asset_gen
