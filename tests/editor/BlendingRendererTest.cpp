// The window's renderer: its fast image drawing gives JUCE's bytes, and it leaves to JUCE what
// it cannot draw the same.

#include <gui/lookandfeel/BlendingRenderer.h>
#include <gui/lookandfeel/DelayLookAndFeel.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
/** A premultiplied pixel: no channel above its alpha. */
juce::PixelARGB randomPixel (std::minstd_rand& random)
{
    // The distribution is over int because the standard does not allow uniform_int_distribution
    // over an 8-bit type.
    std::uniform_int_distribution<int> byte (0, 255);
    const auto alpha = (juce::uint8) byte (random);

    // A third of them at the ends of the alpha range, where the formula's edges are.
    const auto pick = byte (random) % 3;
    // A pick of 0 keeps the random alpha, 1 forces fully transparent and 2 forces fully opaque.
    const auto a = pick == 0 ? alpha : (pick == 1 ? juce::uint8 (0) : juce::uint8 (255));
    // The remainder keeps the channel within 0 to a: with a = 100 a byte of 230 gives 230 % 101 =
    // 28. The sum a + 1 is an int, so an alpha of 255 gives 256 and does not wrap to 0.
    const auto channel = [&] { return (juce::uint8) (a == 0 ? 0 : byte (random) % (a + 1)); };
    return juce::PixelARGB (a, channel(), channel(), channel());
}

// The seed alone decides the pixels, so a failure repeats on the next run.
juce::Image randomImage (int width, int height, unsigned seed)
{
    std::minstd_rand random (seed);
    // The image is not cleared, because the loop below writes every pixel. It must be ARGB for the
    // cast to PixelARGB to fit the memory.
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)) = randomPixel (random);

    return image;
}

/** The first pixel where two images of one size differ, or none. */
std::optional<juce::Point<int>> firstDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    // Goes row by row, so the result is the leftmost difference in the topmost differing row. Both
    // images must be ARGB, and b at least as large as a.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (da.getPixelPointer (x, y))->getNativeARGB()
                != reinterpret_cast<const juce::PixelARGB*> (db.getPixelPointer (x, y))->getNativeARGB())
                return juce::Point<int> (x, y);

    return std::nullopt;
}
} // namespace

// Blends the same random row twice, pixel by pixel with JUCE's own blend and in one call of
// blendRow, and requires equal values.
TEST (BlendingRenderer, ARowBlendsEachPixelAsJuceDoes)
{
    std::minstd_rand random (11);

    // Every width up to three blocks of four, from each of four starting offsets.
    for (int width = 0; width <= 12; ++width)
    {
        for (int offset = 0; offset < 4; ++offset)
        {
            SCOPED_TRACE ("width " + std::to_string (width) + ", offset " + std::to_string (offset));
            // The rows reach index 14 at most (offset 3 + width 12), so pixels outside the blended
            // range always remain to show a write that strays.
            std::vector<juce::PixelARGB> source (16), dest (16), expected (16);

            for (int round = 0; round < 200; ++round)
            {
                for (size_t i = 0; i < 16; ++i)
                {
                    source[i] = randomPixel (random);
                    // Both destinations start out equal; only the way they are blended differs.
                    dest[i] = expected[i] = randomPixel (random);
                }

                for (int i = offset; i < offset + width; ++i)
                    expected[(size_t) i].blend (source[(size_t) i]);

                BlendingRenderer::blendRow (dest.data() + offset, source.data() + offset, width);

                // Compares all 16 pixels, not just the blended ones, so a write before the offset
                // or past the width fails too.
                for (size_t i = 0; i < 16; ++i)
                    ASSERT_EQ (dest[i].getNativeARGB(), expected[i].getNativeARGB()) << "pixel " << i;
            }
        }
    }
}

// Draws one picture through JUCE's software renderer and through BlendingRenderer, with the same
// clip and graphics state, and compares the two results for each case at each place.
TEST (BlendingRenderer, DrawingAnImageGivesJucesBytesInEveryState)
{
    const auto background = randomImage (64, 48, 3);
    const auto picture = randomImage (19, 13, 5);

    // Three separate rectangles with gaps between them. The picture at (10, 8) covers rows 8 to
    // 20, so it meets the first strip in rows 8 and 9, nothing in rows 10 to 13, and the second
    // strip from row 14.
    juce::RectangleList<int> strips;
    strips.add ({ 0, 0, 64, 10 });
    strips.add ({ 5, 14, 20, 20 });
    strips.add ({ 30, 12, 30, 30 });

    struct Case
    {
        const char* name;
        juce::RectangleList<int> clip;
        std::function<void (juce::Graphics&)> setUp;
        // The result drawImageAt must return. Where it is false the pixels must still match, so
        // the picture has to be drawn in those cases as well.
        bool fast;
    };

    const Case cases[] {
        { "whole image", juce::RectangleList<int> ({ 0, 0, 64, 48 }), [] (juce::Graphics&) {}, true },
        { "strips", strips, [] (juce::Graphics&) {}, true },
        { "an origin and a reduced clip", strips, [] (juce::Graphics& g) { g.setOrigin ({ 7, -3 }); g.reduceClipRegion (2, 4, 40, 30); }, true },
        { "an excluded rectangle", strips, [] (juce::Graphics& g) { g.excludeClipRegion ({ 10, 5, 12, 30 }); }, true },
        { "half opacity", strips, [] (juce::Graphics& g) { g.setOpacity (0.5f); }, false },
        { "a path clip", strips, [] (juce::Graphics& g) { juce::Path p; p.addEllipse (3.5f, 2.0f, 50.0f, 40.0f); g.reduceClipRegion (p); }, false },
        { "a scale", strips, [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); }, false },
        { "a transparency layer", strips, [] (juce::Graphics& g) { g.beginTransparencyLayer (0.7f); }, true },
        { "an empty clip", strips, [] (juce::Graphics& g) { g.reduceClipRegion (100, 100, 5, 5); }, true },
    };

    // Inside, across each edge, and wholly outside.
    const juce::Point<int> places[] { { 10, 8 }, { -6, 20 }, { 55, -4 }, { 40, 40 }, { 70, 10 } };

    for (const auto& c : cases)
    {
        for (const auto place : places)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + place.toString());
            // Each renderer gets its own deep copy, so neither draws over the other's result.
            auto expected = background.createCopy();
            auto drawn = background.createCopy();

            {
                juce::LowLevelGraphicsSoftwareRenderer context (expected, {}, c.clip);
                juce::Graphics g (context);
                c.setUp (g);
                g.drawImageAt (picture, place.x, place.y);

                // Closes the layer that setUp opened; what was drawn in it reaches the image only
                // now, at the layer's opacity.
                if (juce::String (c.name) == "a transparency layer")
                    g.endTransparencyLayer();
            }

            {
                BlendingRenderer context (drawn, {}, c.clip);
                juce::Graphics g (context);
                c.setUp (g);
                EXPECT_EQ (BlendingRenderer::drawImageAt (g, picture, place.x, place.y), c.fast);

                if (juce::String (c.name) == "a transparency layer")
                    g.endTransparencyLayer();
            }

            // Read only after both contexts have gone out of scope and the drawing is finished.
            const auto difference = firstDifference (expected, drawn);
            EXPECT_FALSE (difference.has_value()) << "first at " << difference.value_or (juce::Point<int>()).toString();
        }
    }
}

// The look and feel must create a BlendingRenderer for painting, while a Graphics made straight
// from an image has another context, for which drawImageAt must return false.
TEST (BlendingRenderer, TheLookAndFeelPaintsWindowsThroughIt)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    const auto context = DelayLookAndFeel::getInstance().createGraphicsContext (image, {}, juce::RectangleList<int> ({ 0, 0, 8, 8 }));
    EXPECT_NE (dynamic_cast<BlendingRenderer*> (context.get()), nullptr);

    // Anywhere else the helper leaves the drawing to JUCE.
    const auto picture = randomImage (4, 4, 9);
    // Copied before either drawing, so both start from the same transparent pixels.
    auto expected = image.createCopy();
    juce::Graphics (expected).drawImageAt (picture, 2, 2);
    juce::Graphics g (image);
    EXPECT_FALSE (BlendingRenderer::drawImageAt (g, picture, 2, 2));
    // Equal images show that the helper drew the picture even though it returned false.
    EXPECT_FALSE (firstDifference (expected, image).has_value());
}
