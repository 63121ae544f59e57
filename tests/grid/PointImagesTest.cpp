/*
 * Checks that points which share drawings through their row look the same as points that draw
 * themselves, and when a drawing is made, reused or dropped. A Lane takes the place of a row and
 * either offers its PointImages or none, so both ways of painting can be compared pixel by pixel.
 * Sharing applies at whole pixel scales; at 1.5 each point paints for itself. The last test uses
 * the cache alone, with a capacity of two.
 */
#include "GridRig.h"

#include <gui/components/rows/PointImages.h>
#include <gui/lookandfeel/Palette.h>

using namespace grid_testing;
using namespace testing_support;

namespace
{
/** An opaque lane for points, as a row is: with drawings its points share, or without. */
struct Lane : juce::Component
    , DelayLinePoint::RepaintGatherer
{
    explicit Lane (bool sharesIn) : shares (sharesIn)
    {
        setOpaque (true);
        setSize (96, 32);
    }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::darkBackground); }
    void repaintPointArea (juce::Rectangle<int> area) override { repaint (area); }
    // Points ask for the cache when they paint. A null result makes them draw themselves, which
    // gives the picture to compare with.
    PointImages* getPointImages() noexcept override { return shares ? &images : nullptr; }

    const bool shares;
    PointImages images;
};

/** Points of one tap in a lane, their meters on a clock that stands still. */
struct LaneOfPoints
{
    LaneOfPoints (bool shares, int numPoints, bool showsClipping = true) : lane (shares)
    {
        context.prepare (CS::stereo(), CS::stereo());
        auto line = std::make_unique<DelayLine> (context.getParameters(), 0.5);
        // Read before the line is moved into the list, as the pointer is empty afterwards.
        const auto id = line->getId();
        context.getDelayLineList().addDelayLine (std::move (line));

        for (int i = 0; i < numPoints; ++i)
        {
            auto point = std::make_unique<DelayLinePoint> (id, Palette::accentBlue, context.getDelayLineList(), showsClipping);
            // Each point is 32 wide at steps of 24, so neighbours overlap by 8 pixels and three of
            // them end at 80 of the lane's 96.
            point->setBounds (i * 24, 0, 32, 32); // overlapping, as the points of a dense row are
            // With a fixed time no meter can fall between two paints, so both lanes show exactly
            // the same level.
            point->setClock ([] { return juce::uint32 (1000); });
            point->update (0.5, 0.5f);
            lane.addAndMakeVisible (*point);
            points.push_back (std::move (point));
        }
    }

    void level (double peak)
    {
        for (auto& point : points)
        {
            point->onLevelMessage ({ 0, peak });
            point->onLevelMessagesProcessed();
        }
    }

    testing_support::TestContext context;
    Lane lane;
    std::vector<std::unique_ptr<DelayLinePoint>> points;
};

// Returns the largest difference in one channel of one pixel, so 0 means equal pictures and 1
// means rounding at most. The size is taken from the first image, so callers make sure that both
// are equally large. The channels become int before they are subtracted, so a negative difference
// is not lost.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            largest = std::max ({ largest,
                                  std::abs (p.getRed() - q.getRed()),
                                  std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()),
                                  std::abs (p.getAlpha() - q.getAlpha()) });
        }
    }

    return largest;
}
} // namespace

TEST (PointImages, SharedDrawingsPaintWhatEachPointPaintsItself)
{
    struct Case
    {
        double level;
        bool enabled;
        float scale;
    };

    // Silence, a dim and a bright glow, a clipping tap, a disabled row; at whole pixel scales.
    const Case cases[] { { 0.0, true, 1.0f }, { 0.002, true, 1.0f }, { 0.1, true, 1.0f }, { 0.5, true, 1.0f }, { 1.0, true, 1.0f }, { 0.3, false, 1.0f }, { 0.1, true, 2.0f }, { 1.0, true, 2.0f } };

    for (const auto& c : cases)
    {
        LaneOfPoints shared (true, 3), own (false, 3);

        for (auto* lanes : { &shared, &own })
        {
            // Set on the lane and not on the points, which take their enablement from the parent.
            lanes->lane.setEnabled (c.enabled);
            lanes->level (c.level);
        }

        const auto withShared = paintAtScale (shared.lane, c.scale);
        const auto withOwn = paintAtScale (own.lane, c.scale);
        ASSERT_EQ (withShared.getBounds(), withOwn.getBounds());

        // Only where the dot's anti-aliased edge lies over the glow may the rounding differ.
        EXPECT_LE (largestChannelDifference (withShared, withOwn), 1) << c.level << " " << c.enabled << " " << c.scale;
        // Without this, two lanes that both drew for themselves would match and prove nothing.
        EXPECT_GE (shared.lane.images.getNumMade(), 1) << "the shared drawings were used";
        // The first point covers 0 to 32, so its centre is pixel 16 at scale 1 and 32 at scale 2.
        // The second point starts at 24 and does not reach it.
        EXPECT_TRUE (coloursMatch (pixelAt (withShared, juce::roundToInt (16 * c.scale), juce::roundToInt (16 * c.scale)),
                                   pixelAt (withOwn, juce::roundToInt (16 * c.scale), juce::roundToInt (16 * c.scale)),
                                   0))
            << "the dot's centre is exact";
    }
}

TEST (PointImages, PointsOfOneLookShareOneDrawingAndANewLookMakesOneMore)
{
    LaneOfPoints tap (true, 3);
    tap.level (0.1);

    paintAtScale (tap.lane, 1.0f);
    EXPECT_EQ (tap.lane.images.getNumMade(), 1) << "three points of one look";

    paintAtScale (tap.lane, 1.0f);
    EXPECT_EQ (tap.lane.images.getNumMade(), 1) << "painted again: nothing new";

    // Louder than before, because with the clock standing still the meter has no time to fall to a
    // lower level.
    tap.level (0.9);
    paintAtScale (tap.lane, 1.0f);
    EXPECT_EQ (tap.lane.images.getNumMade(), 2);
    // The first drawing is kept beside the new one, so going back to it would cost nothing.
    EXPECT_EQ (tap.lane.images.size(), 2u);
}

TEST (PointImages, BetweenWholePixelScalesEachPointDrawsItself)
{
    LaneOfPoints shared (true, 2), own (false, 2);
    shared.level (0.2);
    own.level (0.2);

    const auto withShared = paintAtScale (shared.lane, 1.5f);
    EXPECT_EQ (shared.lane.images.getNumMade(), 0);
    // Neither lane shares anything here, so the pictures have to be equal without any tolerance.
    EXPECT_TRUE (sameImages (withShared, paintAtScale (own.lane, 1.5f)));
}

TEST (PointImages, KeepsAtMostItsCapacityAndDropsTheOneUsedLongestAgo)
{
    PointImages images (2);
    int draws = 0;
    // Runs only when a key is not in the cache, so the count of draws is the count of misses.
    const auto draw = [&draws] (juce::Graphics& g) {
        ++draws;
        g.setColour (juce::Colours::white);
        g.fillRect (4, 4, 2, 2);
    };

    // The keys differ in their first two numbers only, which is enough to make them three separate
    // drawings.
    const PointImages::Key a { 1, 1, 10, 10, 0, 1 }, b { 2, 2, 10, 10, 0, 1 }, c { 3, 3, 10, 10, 0, 1 };
    images.get (a, draw);
    images.get (b, draw);
    images.get (a, draw); // a is now the more recent
    images.get (c, draw); // b goes
    EXPECT_EQ (images.size(), 2u);
    EXPECT_EQ (draws, 3);

    images.get (a, draw);
    EXPECT_EQ (draws, 3) << "a was kept";
    // Making b again pushes out c, which was used before the last request for a. That is the
    // fourth draw, and it shows that the order follows use and not creation.
    images.get (b, draw);
    EXPECT_EQ (draws, 4) << "b was made again";

    // A drawing keeps only its drawn pixels, placed where they were drawn.
    const auto& drawing = images.get (c, draw);
    // The drawing function fills 2 by 2 pixels at 4, 4, so the image is cut down to that size and
    // the origin remembers the place.
    EXPECT_EQ (drawing.image.getBounds(), juce::Rectangle<int> (0, 0, 2, 2));
    EXPECT_EQ (drawing.origin, juce::Point<int> (4, 4));
}
