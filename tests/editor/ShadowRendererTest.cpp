/*
 * Checks how the renderer turns an outline into blurred shadow masks, how it colours them, and
 * that it redoes no more than a change needs. Each shadow keeps a one-channel mask of coverage;
 * composite colouring caches the coloured result, while colouring at paint tints the mask instead.
 * A new colour or spread takes effect at the next render call, so the tests draw after a change
 * and then read the counters. Expected pixels come from a plainly written blur and from JUCE's own
 * blending.
 */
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

// Draws the shadows alone on the image, without the shape that casts them, so a visible pixel can
// only be shadow.
juce::Image drawShadows (ShadowRenderer& renderer, const juce::Path& outline, float scale = 1.0f, int size = 120)
{
    return paintInto (size, size, scale, [&] (juce::Graphics& g) { renderer.render (g, outline); });
}

// Whole-pixel moves need no resampling, so the result can be compared exactly. Pixels pushed past
// the border are lost and the freed strip is clear.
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
    // The same limits are needed as in the blur under test: the case with radius 300 is worked out
    // with 254.
    radius = juce::jlimit (1, 254, radius);
    // The weights add up to the square of radius + 1: for radius 1 they are 1, 2, 1, which sum to
    // 4.
    const auto factor = 1.0f / (float) ((radius + 1) * (radius + 1));
    // One pass blurs along one direction; index turns a line and a position on it into a place in
    // the buffer, so rows and columns share the code.
    const auto pass = [&] (int lines, int positions, auto index) {
        // The sums must read unblurred neighbours, so the output goes to a buffer of its own until
        // the pass is done.
        std::vector<int> out (pixels.size());

        for (int line = 0; line < lines; ++line)
            for (int x = 0; x < positions; ++x)
            {
                int sum = 0;

                // Weights fall off evenly from the centre: radius 3 gives 1, 2, 3, 4, 3, 2, 1.
                // Positions beyond an end repeat the pixel at that end, so the sum of weights
                // stays the same there.
                for (int k = -radius; k <= radius; ++k)
                    sum += (radius + 1 - std::abs (k)) * pixels[(size_t) index (line, juce::jlimit (0, positions - 1, x + k))];

                // The cast cuts off the fraction: neighbours 10, 20, 31 at radius 1 give 10 + 40 +
                // 31 = 81, times 0.25 is 20.25, stored as 20.
                out[(size_t) index (line, x)] = juce::jlimit (0, 255, (int) ((float) sum * factor));
            }

        pixels = out;
    };

    // Rows come first and columns work on their truncated results; the other order could round
    // differently and break the exact comparison.
    pass (height, width, [width] (int line, int x) { return line * width + x; });
    pass (width, height, [width] (int line, int y) { return y * width + line; });
    return pixels;
}

/** The largest difference of any channel between two images of one size, premultiplied as stored. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // More than any two bytes can differ, so images of different size fail every limit used here.
    if (a.getBounds() != b.getBounds())
        return 256;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Reads the stored pixels directly, which needs both images to be ARGB. Comparing them
            // premultiplied avoids the rounding of getPixelAt, which grows large at low alpha.
            const auto& pa = *reinterpret_cast<const juce::PixelARGB*> (da.getPixelPointer (x, y));
            const auto& pb = *reinterpret_cast<const juce::PixelARGB*> (db.getPixelPointer (x, y));

            for (const auto& [ca, cb] : { std::pair { pa.getAlpha(), pb.getAlpha() }, std::pair { pa.getRed(), pb.getRed() }, std::pair { pa.getGreen(), pb.getGreen() }, std::pair { pa.getBlue(), pb.getBlue() } })
                largest = std::max (largest, std::abs ((int) ca - (int) cb));
        }

    return largest;
}

/** A tap's dot as the grid draws it: 13 px across, 10 px inside a 33 px square. */
juce::Path pointDot()
{
    juce::Path p;
    p.addEllipse (10.0f, 10.0f, 13.0f, 13.0f);
    return p;
}
} // namespace

TEST (ShadowRenderer, RendersOnceAndRedoesOnlyWhatAChangeNeeds)
{
    // The values are colour, blur radius, offset, spread and whether the shadow is an inner one.
    ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black.withAlpha (0.4f), 6, { 0, 2 }, 0, false } });
    const auto box = roundedBox ({ 30.0f, 30.0f, 50.0f, 40.0f });

    const auto first = drawShadows (renderer, box);
    EXPECT_EQ (renderer.getRenderCount(), 1);
    EXPECT_EQ (renderer.getCompositeCount(), 1);
    // The box alone has about 50 x 40 = 2000 pixels; the blur reaches beyond it, so more must be
    // visible.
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
    // The mask holds coverage and no colour, so a new colour leaves it usable.
    EXPECT_EQ (renderer.getRenderCount(), 1);
    EXPECT_EQ (renderer.getCompositeCount(), 2);

    // Spread and scale render again.
    renderer.setSpread (3, 0);
    drawShadows (renderer, box);
    EXPECT_EQ (renderer.getRenderCount(), 2);
    drawShadows (renderer, box, 2.0f);
    EXPECT_EQ (renderer.getRenderCount(), 3);
    // The radius is kept in physical pixels too: 6 at scale 2 is 12.
    EXPECT_EQ (renderer.getShadows()[0].scaledRadius, 12);

    // Indices past the end are ignored.
    renderer.setColour (juce::Colours::blue, 1);
    renderer.setSpread (9, 5);
    drawShadows (renderer, box, 2.0f);
    EXPECT_EQ (renderer.getRenderCount(), 3);
    // One composite each for the first drawing, the red colour, the spread and the scale; the two
    // ignored calls add none.
    EXPECT_EQ (renderer.getCompositeCount(), 4);
}

TEST (ShadowRenderer, InnerShadowPulledAwayByItsOffsetLeavesASolidStripAlongTheEdge)
{
    // Fills the box white and draws a black inner shadow over it, so the red value falls from 255
    // to 0 as the shadow grows stronger.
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
    // The offset moves the shadow's edge from x 20 to 25, and the blur reaches 3 px to either side
    // of it. Pixels 20 and 21 therefore see only full shadow, and 22 is the first with a clear
    // neighbour: weight 1 of 16.
    EXPECT_EQ (pulled.getPixelAt (20, 40), juce::Colour (juce::Colours::black));
    EXPECT_EQ (pulled.getPixelAt (21, 40), juce::Colour (juce::Colours::black));
    EXPECT_GT (pulled.getPixelAt (22, 40).getRed(), 0);
    EXPECT_EQ (pulled.getPixelAt (50, 40), juce::Colour (juce::Colours::white)); // the middle stays clear
    EXPECT_EQ (pulled.getPixelAt (10, 40).getAlpha(), 0); // nothing outside the shape

    const auto diagonal = drawInner ({ 1, 1 });
    // With the edge at x 21, pixel 20 gathers weights 1 + 2 + 3 + 4 = 10 of 16 from the shadow, so
    // it is neither black nor white.
    EXPECT_GT (diagonal.getPixelAt (20, 40).getRed(), 0);
    EXPECT_LT (diagonal.getPixelAt (20, 40).getRed(), 255);
}

TEST (ShadowRenderer, FractionalScaleAddsAPixelOfMarginOnEverySide)
{
    const auto boundsAt = [] (float scale, float side, int radius) {
        ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black, radius, {}, 0, false } });
        juce::Path box;
        box.addRectangle (0.0f, 0.0f, side, side);
        // The image is not needed; rendering is what fills in the shadow's bounds.
        paintInto (80, 80, scale, [&] (juce::Graphics& g) { renderer.render (g, box); });
        return renderer.getShadows()[0].shadowBounds;
    };

    const auto whole = boundsAt (1.0f, 30.0f, 6);
    // Bounds are in physical pixels relative to the shape: 6 px of blur on each side of 30 makes
    // 42.
    EXPECT_EQ (whole, juce::Rectangle<int> (-6, -6, 42, 42));
    // All three calls describe the same physical shape, 20 x 1.5 = 30 px with a radius of 4 x 1.5
    // = 6, so only the fractional scale can explain the extra pixel.
    EXPECT_EQ (boundsAt (1.5f, 20.0f, 4), whole.expanded (1));
    EXPECT_EQ (boundsAt (2.0f, 15.0f, 3), whole);
}

TEST (ShadowRenderer, SpreadGrowsAFilledShapeButOnlyTheBoundsOfAStrokedOne)
{
    juce::Path triangle;
    triangle.addTriangle (20.0f, 60.0f, 40.0f, 20.0f, 60.0f, 60.0f);
    const juce::PathStrokeType stroke (3.0f);

    // Counts pixels more than half covered, which measures the size of the shape itself rather
    // than the soft rim around it.
    const auto dark = [] (const juce::Image& mask) { return countPixels (mask, mask.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128; }); };
    // Returns the renderer alive, because the shadows compared below are references into it.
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
    // The stroke's bounds grew by the spread, yet its mask covers as many pixels as before.
    EXPECT_EQ (dark (b.image), dark (a.image));

    const auto filledPlain = render (false, 0), filledSpread = render (false, 3);
    // The triangle's outline is about 129 px long, so growing it by 3 px adds well over 100
    // pixels.
    EXPECT_GT (dark (filledSpread->getShadows()[0].image), dark (filledPlain->getShadows()[0].image) + 100);
}

TEST (ShadowRenderer, ShadowsWithNothingToDrawDrawNothing)
{
    // A single horizontal line: 80 px wide but without height, so filling it covers nothing.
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
            // Offset and spread are both set on purpose: neither may produce a shadow out of an
            // empty shape or a zero radius.
            ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black, radius, { 2, 2 }, 3, inner } });
            const auto image = drawShadows (renderer, outline, scale);
            EXPECT_EQ (countVisiblePixels (image, image.getBounds()), 0);
        }

    // A shape that loses its area stops drawing its old shadow.
    ShadowRenderer renderer ({ ShadowSpec { juce::Colours::black, 5, {}, 0, false } });
    // This drawing leaves a finished shadow in the renderer, which the flat line after it must not
    // bring back.
    EXPECT_GT (countVisiblePixels (drawShadows (renderer, roundedBox ({ 20.0f, 20.0f, 40.0f, 40.0f })), { 0, 0, 120, 120 }), 0);
    const auto emptied = drawShadows (renderer, flatLine);
    EXPECT_EQ (countVisiblePixels (emptied, emptied.getBounds()), 0);

    // A shadow with nothing to draw leaves the others alone.
    ShadowRenderer mixed ({ ShadowSpec { juce::Colours::black, 0, {}, 0, false }, ShadowSpec { juce::Colours::black, 5, {}, 0, false } });
    EXPECT_GT (countVisiblePixels (drawShadows (mixed, roundedBox ({ 20.0f, 20.0f, 40.0f, 40.0f })), { 0, 0, 120, 120 }), 0);

    // Open and closed parts with area: the filled parts cast the shadow, and every value is finite.
    juce::Path withArea = flatLine;
    // The flat line stays in the path beside the rectangle, so parts with and without area go
    // through the renderer together.
    withArea.addRectangle (30.0f, 40.0f, 30.0f, 30.0f);
    ShadowRenderer open ({ ShadowSpec { juce::Colours::black, 5, { 0, 2 }, 2, false } });
    const auto image = drawShadows (open, withArea);
    EXPECT_GT (countVisiblePixels (image, image.getBounds()), 30 * 30);
}

TEST (ShadowRenderer, ColouringAtPaintDrawsTheCompositesPixels)
{
    // An open, bent line; it is stroked rather than filled in the cases below.
    juce::Path caret;
    caret.startNewSubPath (9.0f, 24.0f);
    caret.lineTo (16.5f, 18.5f);
    caret.lineTo (24.0f, 24.0f);

    const auto glow = juce::Colour (0xff3d8bf2);
    const auto drop = ShadowSpec { juce::Colours::black.withAlpha (0.4f), 6, { 0, 2 }, 0, false };
    const auto inner = ShadowSpec { juce::Colours::black.withAlpha (0.5f), 3, { 1, 1 }, 0, true };

    struct Case
    {
        const char* name;
        std::vector<ShadowSpec> specs;
        juce::Path outline;
        bool stroked;
    };

    const Case cases[] = {
        { "a point's glow at full level", { ShadowSpec { glow.brighter (1.0f), 7, {}, 3, false } }, pointDot(), false },
        { "a point's glow at -20 dB", { ShadowSpec { glow.brighter (0.7f).withAlpha (0.7f), 7, {}, 3, false } }, pointDot(), false },
        { "a clipping point's glow", { ShadowSpec { juce::Colours::red.brighter (0.4f).withAlpha (0.4f), 7, {}, 3, false } }, pointDot(), false },
        { "a caret's glow", { ShadowSpec { glow.brighter (0.5f).withAlpha (0.5f), 7, {}, 3, false } }, caret, true },
        { "a popup's drop shadow", { drop }, roundedBox ({ 8.0f, 6.0f, 24.0f, 20.0f }, 4.0f), false },
        { "a field's inner shadow", { inner }, roundedBox ({ 6.0f, 8.0f, 26.0f, 18.0f }, 3.0f), false },
        { "two drop shadows", { drop, ShadowSpec { juce::Colours::red.withAlpha (0.6f), 3, { 1, -1 }, 2, false } }, roundedBox ({ 10.0f, 10.0f, 16.0f, 14.0f }), false },
    };

    // Each call makes a new renderer, so nothing cached by one way of colouring can reach the
    // other.
    const auto draw = [] (const Case& c, ShadowRenderer::Colouring colouring, float scale, juce::Colour background) {
        ShadowRenderer renderer (c.specs, false, colouring);
        return paintInto (40, 40, scale, [&] (juce::Graphics& g) {
            // The background lies under the shadows, so blending onto clear and onto opaque pixels
            // are both compared.
            g.fillAll (background);

            if (c.stroked)
                renderer.renderStroked (g, c.outline, juce::PathStrokeType (3.0f));
            else
                renderer.render (g, c.outline);
        });
    };

    for (const auto& c : cases)
        for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f })
            for (const auto background : { juce::Colours::transparentBlack, juce::Colour (0xff1e1f24) })
            {
                // Each tinted shadow may round a step apart from the composite's fill, and layered
                // shadows add their steps. Where the shape starts between physical pixels, an inner
                // shadow's clipped edge is drawn where it lies instead of resampled with the
                // composite, so the inner cases are compared on whole pixels only.
                auto drawn = c.outline;
                // A stroke reaches beyond its path, so its own outline decides where the drawn
                // shape starts.
                if (c.stroked)
                    juce::PathStrokeType (3.0f).createStrokedPath (drawn, c.outline, {}, scale);
                const auto origin = drawn.getBounds().getTopLeft() * scale;
                // The inner shadow's box starts at (6, 8): scale 1.25 puts it at (7.5, 10) and is
                // skipped, while 1.5 gives (9, 12) and is compared.
                const auto whole = origin.x == std::floor (origin.x) && origin.y == std::floor (origin.y);
                // Looking at the first shadow is enough, as the only case with an inner shadow has
                // no other.
                if (c.specs[0].inner && ! whole)
                    continue;

                SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale) + " on " + background.toDisplayString (true));
                const auto composite = draw (c, ShadowRenderer::Colouring::composite, scale, background);
                const auto atPaint = draw (c, ShadowRenderer::Colouring::atPaint, scale, background);
                // Two blank images would also match, so the composite must first have changed a
                // fair number of pixels.
                EXPECT_GT (countPixels (composite, composite.getBounds(), [background] (juce::Colour p) { return p != background; }), 100);
                // One step is allowed per shadow: 1 for the single ones and 2 for the pair of drop
                // shadows.
                EXPECT_LE (largestDifference (atPaint, composite), (int) c.specs.size());
            }
}

TEST (ShadowRenderer, ColouringAtPaintFollowsEveryColourWithoutAComposite)
{
    const auto background = juce::Colour (0xff1e1f24);
    const auto base = juce::Colour (0xff3d8bf2);
    // Both renderers get the same shadow and the same colours in turn; only the way of colouring
    // differs, so the cached one serves as the measure for the live one.
    ShadowRenderer live ({ ShadowSpec { base, 7, {}, 3, false } }, false, ShadowRenderer::Colouring::atPaint);
    ShadowRenderer cached ({ ShadowSpec { base, 7, {}, 3, false } });
    EXPECT_EQ (live.getColouring(), ShadowRenderer::Colouring::atPaint);
    EXPECT_EQ (cached.getColouring(), ShadowRenderer::Colouring::composite);

    const auto draw = [&] (ShadowRenderer& renderer, const juce::Path& dot) {
        return paintInto (40, 40, 1.0f, [&] (juce::Graphics& g) {
            g.fillAll (background);
            renderer.render (g, dot);
        });
    };

    // A silent glow (transparent) between the others draws nothing and leaves no stale tint.
    const juce::Colour colours[] = { base.brighter (0.9f).withAlpha (0.9f), base.brighter (0.3f).withAlpha (0.3f), base.withAlpha (0.0f), juce::Colours::red.brighter (1.0f), base.brighter (0.9f).withAlpha (0.9f) };
    auto dot = pointDot();

    for (const auto& colour : colours)
    {
        SCOPED_TRACE (colour.toDisplayString (true));
        live.setColour (colour, 0);
        cached.setColour (colour, 0);
        const auto image = draw (live, dot);
        EXPECT_LE (largestDifference (image, draw (cached, dot)), 1);

        // The colour at the blurred mask's share of each pixel. JUCE's fill truncates its two
        // products (level and blend), so a probe may read up to three steps below the exact blend.
        const auto& shadow = live.getShadows()[0];
        const juce::Image::BitmapData mask (shadow.image, juce::Image::BitmapData::readOnly);
        for (const auto& [x, y] : { std::pair { 16, 16 }, std::pair { 16, 5 }, std::pair { 3, 16 }, std::pair { 8, 8 } })
        {
            // The mask starts at the shadow's bounds, which count from the shape's corner at (10,
            // 10). A shadow reaching 10 px out, radius 7 plus spread 3, starts at -10, so image
            // pixel (16, 16) is mask pixel 16 - (-10) - 10 = 16 in both directions.
            const auto coverage = *mask.getPixelPointer (x - shadow.shadowBounds.getX() - 10, y - shadow.shadowBounds.getY() - 10);
            EXPECT_TRUE (coloursMatch (pixelAt (image, x, y), background.overlaidWith (colour.withMultipliedAlpha ((float) coverage / 255.0f)), 3))
                << x << ", " << y << " at coverage " << (int) coverage;
        }
    }

    // Five colours, one mask and no composite; moving the dot draws the same glow elsewhere.
    EXPECT_EQ (live.getRenderCount(), 1);
    EXPECT_EQ (live.getCompositeCount(), 0);
    // Each colour differs from the one before it, so each needs a composite; the last equals the
    // first, but that result has been replaced by then.
    EXPECT_EQ (cached.getCompositeCount(), 5);

    const auto before = draw (live, dot);
    dot.applyTransform (juce::AffineTransform::translation (3.0f, -2.0f));
    const auto moved = draw (live, dot);
    EXPECT_EQ (live.getRenderCount(), 1);
    // The probes move along with the dot by (3, -2): (16, 16) becomes (19, 14), and below (8, 13)
    // becomes (11, 11).
    EXPECT_EQ (pixelAt (moved, 19, 14), pixelAt (before, 16, 16));
    EXPECT_EQ (pixelAt (moved, 11, 11), pixelAt (before, 8, 13));

    // A shape that loses its area stops drawing its old glow here too.
    const auto emptied = draw (live, juce::Path());
    EXPECT_EQ (countPixels (emptied, emptied.getBounds(), [background] (juce::Colour p) { return p != background; }), 0);
}

TEST (ShadowRenderer, ATintedGlowIsItsColourBlendedOntoClearPixelsByTheMasksCoverage)
{
    // White is a placeholder; each round sets its own colour before drawing.
    ShadowRenderer live ({ ShadowSpec { juce::Colours::white, 7, {}, 3, false } }, false, ShadowRenderer::Colouring::atPaint);
    // The fixed seed repeats the same colours on every run, so a failing one can be met again.
    std::minstd_rand random (3);
    std::uniform_int_distribution<int> bytes (0, 255);
    const auto dot = pointDot();

    for (int i = 0; i < 12; ++i)
    {
        // Brightened row colours as the points make them, and any colour at all.
        const auto colour = i < 6 ? juce::Colour (0xff3d8bf2).brighter ((float) i / 5.0f).withAlpha ((float) i / 5.0f)
                                  : juce::Colour ((juce::uint8) bytes (random), (juce::uint8) bytes (random), (juce::uint8) bytes (random), (juce::uint8) bytes (random));
        SCOPED_TRACE (colour.toDisplayString (true));
        live.setColour (colour, 0);
        // The painted image is dropped; this call is what brings the tinted image up to date with
        // the colour.
        paintInto (40, 40, 1.0f, [&] (juce::Graphics& g) { live.render (g, dot); });

        const auto& shadow = live.getShadows()[0];

        // The first round has alpha 0 / 5 = 0, and a random colour may have it too. Such a glow
        // draws nothing, so its tinted image is not examined.
        if (colour.isTransparent())
            continue;

        ASSERT_TRUE (shadow.tinted.isValid());
        const juce::Image::BitmapData mask (shadow.image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData tinted (shadow.tinted, juce::Image::BitmapData::readOnly);
        int partlyCovered = 0;

        for (int y = 0; y < mask.height; ++y)
        {
            for (int x = 0; x < mask.width; ++x)
            {
                const auto level = *mask.getPixelPointer (x, y);
                // Full coverage expects the colour's own premultiplied value; lower levels are
                // replaced by a blend below.
                auto expected = colour.getPixelARGB();

                if (level < 255)
                {
                    // Blending starts from a clear pixel, so level 0 leaves it clear and other
                    // levels give the colour its share of the coverage.
                    expected.setARGB (0, 0, 0, 0);
                    expected.blend (colour.getPixelARGB(), level);
                    partlyCovered += level > 0 ? 1 : 0;
                }

                // Compares all four channels at once and without tolerance, since the expected
                // value comes from the same kind of blend JUCE applies.
                ASSERT_EQ (reinterpret_cast<const juce::PixelARGB*> (tinted.getPixelPointer (x, y))->getNativeARGB(), expected.getNativeARGB())
                    << x << ", " << y << " at coverage " << (int) level;
            }
        }

        // Makes sure that the blended levels were really met and not just empty and full pixels.
        EXPECT_GT (partlyCovered, 300);
    }
}

TEST (StackBlur, MatchesThePlainSumOfWeightedNeighbours)
{
    // Width, height and radius. Besides ordinary sizes there are a radius beyond the limit and
    // images one pixel wide or high, where neighbours in one direction are all the same repeated
    // pixel.
    const std::tuple<int, int, int> cases[] = { { 13, 9, 1 }, { 13, 9, 3 }, { 13, 9, 300 }, { 1, 7, 3 }, { 40, 30, 7 }, { 5, 1, 2 } };
    // This generator's sequence is fixed by the standard, so seed 11 gives the same pixels on
    // every platform.
    std::mt19937 random (11);

    for (const auto& [width, height, radius] : cases)
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + ", radius " + juce::String (radius));
        juce::Image image (juce::Image::SingleChannel, width, height, true);
        std::vector<int> pixels;

        {
            // The enclosing block ends the write access before the blur works on the image.
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto value = (int) (random() % 256);
                    *data.getPixelPointer (x, y) = (juce::uint8) value;
                    // Keeps the values row by row, the order the reference reads, because the blur
                    // overwrites the image in place.
                    pixels.push_back (value);
                }
        }

        stackBlurSingleChannel (image, radius);
        const auto expected = referenceBlur (pixels, width, height, radius);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        // The match must be exact, so the blur has to truncate as the reference does after each
        // pass.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ ((int) *data.getPixelPointer (x, y), expected[(size_t) (y * width + x)]) << x << ", " << y;
    }
}
