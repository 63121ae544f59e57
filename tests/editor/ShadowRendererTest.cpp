#include <gui/lookandfeel/ShadowRenderer.h>
#include <gui/lookandfeel/StackBlur.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <random>

using namespace testing_support;

namespace
{
juce::Path roundedBox (juce::Rectangle<float> r, float corner = 6.0f)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

juce::Image drawShadows (ShadowRenderer& renderer, const juce::Path& outline, float scale = 1.0f, int size = 120)
{
    return paintInto (size, size, scale, [&] (juce::Graphics& g) { renderer.render (g, outline); });
}

juce::Image shifted (const juce::Image& image, int dx, int dy)
{
    juce::Image result (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    juce::Graphics g (result);
    g.drawImageAt (image, dx, dy);
    return result;
}

/** Stack Blur written the plain way: every output pixel sums its 2r + 1 weighted neighbours, per pass. */
std::vector<int> referenceBlur (std::vector<int> pixels, int width, int height, int radius)
{
    radius = juce::jlimit (1, 254, radius);
    const auto factor = 1.0f / (float) ((radius + 1) * (radius + 1));
    const auto pass = [&] (int lines, int positions, auto index) {
        std::vector<int> out (pixels.size());

        for (int line = 0; line < lines; ++line)
            for (int x = 0; x < positions; ++x)
            {
                int sum = 0;

                for (int k = -radius; k <= radius; ++k)
                    sum += (radius + 1 - std::abs (k)) * pixels[(size_t) index (line, juce::jlimit (0, positions - 1, x + k))];

                out[(size_t) index (line, x)] = juce::jlimit (0, 255, (int) ((float) sum * factor));
            }

        pixels = out;
    };

    pass (height, width, [width] (int line, int x) { return line * width + x; });
    pass (width, height, [width] (int line, int y) { return y * width + line; });
    return pixels;
}
} // namespace

TEST (ShadowRenderer, RendersOnceAndRedoesOnlyWhatAChangeNeeds)
{
    ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black.withAlpha (0.4f), 6, { 0, 2 }, 0, false } });
    const auto box = roundedBox ({ 30.0f, 30.0f, 50.0f, 40.0f });

    const auto first = drawShadows (renderer, box);
    EXPECT_EQ (renderer.getRenderCount(), 1);
    EXPECT_EQ (renderer.getCompositeCount(), 1);
    EXPECT_GT (countVisiblePixels (first, first.getBounds()), 50 * 40);

    // Moving the shape: the same composite at the new place, nothing redone.
    auto movedBox = box;
    movedBox.applyTransform (juce::AffineTransform::translation (7.0f, 3.0f));
    const auto translated = drawShadows (renderer, movedBox);
    EXPECT_EQ (renderer.getRenderCount(), 1);
    EXPECT_EQ (renderer.getCompositeCount(), 1);
    EXPECT_TRUE (sameImages (translated, shifted (first, 7, 3)));

    // The same colour changes nothing; another colour only composites again.
    renderer.setColour (juce::Colours::black.withAlpha (0.4f), 0);
    drawShadows (renderer, box);
    EXPECT_EQ (renderer.getCompositeCount(), 1);
    renderer.setColour (juce::Colours::red, 0);
    drawShadows (renderer, box);
    EXPECT_EQ (renderer.getRenderCount(), 1);
    EXPECT_EQ (renderer.getCompositeCount(), 2);

    // Spread and scale render again.
    renderer.setSpread (3, 0);
    drawShadows (renderer, box);
    EXPECT_EQ (renderer.getRenderCount(), 2);
    drawShadows (renderer, box, 2.0f);
    EXPECT_EQ (renderer.getRenderCount(), 3);
    EXPECT_EQ (renderer.getShadows()[0].scaledRadius, 12);

    // Indices past the end are ignored.
    renderer.setColour (juce::Colours::blue, 1);
    renderer.setSpread (9, 5);
    drawShadows (renderer, box, 2.0f);
    EXPECT_EQ (renderer.getRenderCount(), 3);
    EXPECT_EQ (renderer.getCompositeCount(), 4);
}

TEST (ShadowRenderer, InnerShadowPulledAwayByItsOffsetLeavesASolidStripAlongTheEdge)
{
    const auto drawInner = [] (juce::Point<int> offset) {
        ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black, 3, offset, 0, true } }, true);
        juce::Path box;
        box.addRectangle (20.0f, 20.0f, 60.0f, 40.0f);

        return paintInto (100, 80, 1.0f, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            g.fillPath (box);
            renderer.render (g, box);
        });
    };

    const auto pulled = drawInner ({ 5, 0 });
    EXPECT_EQ (pulled.getPixelAt (20, 40), juce::Colour (juce::Colours::black));
    EXPECT_EQ (pulled.getPixelAt (21, 40), juce::Colour (juce::Colours::black));
    EXPECT_GT (pulled.getPixelAt (22, 40).getRed(), 0);
    EXPECT_EQ (pulled.getPixelAt (50, 40), juce::Colour (juce::Colours::white)); // the middle stays clear
    EXPECT_EQ (pulled.getPixelAt (10, 40).getAlpha(), 0); // nothing outside the shape

    const auto diagonal = drawInner ({ 1, 1 });
    EXPECT_GT (diagonal.getPixelAt (20, 40).getRed(), 0);
    EXPECT_LT (diagonal.getPixelAt (20, 40).getRed(), 255);
}

TEST (ShadowRenderer, FractionalScaleAddsAPixelOfMarginOnEverySide)
{
    const auto boundsAt = [] (float scale, float side, int radius) {
        ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black, radius, {}, 0, false } });
        juce::Path box;
        box.addRectangle (0.0f, 0.0f, side, side);
        paintInto (80, 80, scale, [&] (juce::Graphics& g) { renderer.render (g, box); });
        return renderer.getShadows()[0].shadowBounds;
    };

    const auto whole = boundsAt (1.0f, 30.0f, 6);
    EXPECT_EQ (whole, juce::Rectangle<int> (-6, -6, 42, 42));
    EXPECT_EQ (boundsAt (1.5f, 20.0f, 4), whole.expanded (1));
    EXPECT_EQ (boundsAt (2.0f, 15.0f, 3), whole);
}

TEST (ShadowRenderer, SpreadGrowsAFilledShapeButOnlyTheBoundsOfAStrokedOne)
{
    juce::Path triangle;
    triangle.addTriangle (20.0f, 60.0f, 40.0f, 20.0f, 60.0f, 60.0f);
    const juce::PathStrokeType stroke (3.0f);

    const auto dark = [] (const juce::Image& mask) { return countPixels (mask, mask.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128; }); };
    const auto render = [&] (bool stroked, int spread) {
        auto renderer = std::make_unique<ShadowRenderer> (std::vector<ShadowSpec> { ShadowSpec { juce::Colours::black, 4, {}, spread, false } });
        paintInto (100, 100, 1.0f, [&] (juce::Graphics& g) {
            if (stroked)
                renderer->renderStroked (g, triangle, stroke);
            else
                renderer->render (g, triangle);
        });
        return renderer;
    };

    const auto strokedPlain = render (true, 0), strokedSpread = render (true, 3);
    const auto& a = strokedPlain->getShadows()[0];
    const auto& b = strokedSpread->getShadows()[0];
    EXPECT_EQ (b.shadowBounds, a.shadowBounds.expanded (3));
    EXPECT_EQ (b.shapeBounds, a.shapeBounds);
    EXPECT_EQ (dark (b.image), dark (a.image));

    const auto filledPlain = render (false, 0), filledSpread = render (false, 3);
    EXPECT_GT (dark (filledSpread->getShadows()[0].image), dark (filledPlain->getShadows()[0].image) + 100);
}

TEST (ShadowRenderer, ShadowsWithNothingToDrawDrawNothing)
{
    juce::Path flatLine;
    flatLine.startNewSubPath (10.0f, 30.0f);
    flatLine.lineTo (90.0f, 30.0f);

    juce::Path flatMixed = flatLine; // an open part and a closed part, neither with any area
    flatMixed.startNewSubPath (20.0f, 30.0f);
    flatMixed.lineTo (60.0f, 30.0f);
    flatMixed.closeSubPath();

    const std::tuple<const char*, juce::Path, int, bool> cases[] = {
        { "empty outline", juce::Path(), 6, false },
        { "open flat line", flatLine, 6, false },
        { "mixed open and closed flat parts", flatMixed, 6, false },
        { "radius 0", roundedBox ({ 20.0f, 20.0f, 40.0f, 40.0f }), 0, false },
        { "radius 0, inner", roundedBox ({ 20.0f, 20.0f, 40.0f, 40.0f }), 0, true },
    };

    for (const auto& [name, outline, radius, inner] : cases)
        for (const auto scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (name) + " at " + juce::String (scale));
            ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black, radius, { 2, 2 }, 3, inner } });
            const auto image = drawShadows (renderer, outline, scale);
            EXPECT_EQ (countVisiblePixels (image, image.getBounds()), 0);
        }

    // A shape that loses its area stops drawing its old shadow.
    ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black, 5, {}, 0, false } });
    EXPECT_GT (countVisiblePixels (drawShadows (renderer, roundedBox ({ 20.0f, 20.0f, 40.0f, 40.0f })), { 0, 0, 120, 120 }), 0);
    const auto emptied = drawShadows (renderer, flatLine);
    EXPECT_EQ (countVisiblePixels (emptied, emptied.getBounds()), 0);

    // A shadow with nothing to draw leaves the others alone.
    ShadowRenderer mixed ({ ShadowSpec { juce::Colours::black, 0, {}, 0, false }, ShadowSpec { juce::Colours::black, 5, {}, 0, false } });
    EXPECT_GT (countVisiblePixels (drawShadows (mixed, roundedBox ({ 20.0f, 20.0f, 40.0f, 40.0f })), { 0, 0, 120, 120 }), 0);

    // Open and closed parts with area: the filled parts cast the shadow, and every value is finite.
    juce::Path withArea = flatLine;
    withArea.addRectangle (30.0f, 40.0f, 30.0f, 30.0f);
    ShadowRenderer open ({ ShadowSpec { juce::Colours::black, 5, { 0, 2 }, 2, false } });
    const auto image = drawShadows (open, withArea);
    EXPECT_GT (countVisiblePixels (image, image.getBounds()), 30 * 30);
}

TEST (StackBlur, MatchesThePlainSumOfWeightedNeighbours)
{
    const std::tuple<int, int, int> cases[] = { { 13, 9, 1 }, { 13, 9, 3 }, { 13, 9, 300 }, { 1, 7, 3 }, { 40, 30, 7 }, { 5, 1, 2 } };
    std::mt19937 random (11);

    for (const auto& [width, height, radius] : cases)
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + ", radius " + juce::String (radius));
        juce::Image image (juce::Image::SingleChannel, width, height, true);
        std::vector<int> pixels;

        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto value = (int) (random() % 256);
                    *data.getPixelPointer (x, y) = (juce::uint8) value;
                    pixels.push_back (value);
                }
        }

        stackBlurSingleChannel (image, radius);
        const auto expected = referenceBlur (pixels, width, height, radius);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ ((int) *data.getPixelPointer (x, y), expected[(size_t) (y * width + x)]) << x << ", " << y;
    }
}
