#include <dsp/meter/LevelMeter.h>
#include <gui/components/meter/LevelMeterComponent.h>
#include <support/TestHelpers.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::Colour level = juce::Colours::darkgreen;
const juce::Colour peak = juce::Colours::darkgreen.brighter (0.4f);
const juce::Colour clip = juce::Colours::red;
const juce::Colour outline = juce::Colours::black;

double decibels (double dB)
{
    return std::pow (10.0, dB / 20.0);
}

/**
    A meter whose clock the test moves by hand. Its values have just been read, as the meter's
    ticks do every 33 ms: a hold is counted from the last read-out.
*/
struct ClockedMeter
{
    explicit ClockedMeter (int width, int height, int numChannels = 2)
    {
        meter.setClock ([this] { return now; });
        meter.setNumChannels (numChannels);
        meter.setSize (width, height);

        for (int i = 0; i < numChannels; ++i)
            meter.getPeak (i), meter.getLevel (i);
    }

    void send (int channel, double value) { meter.onLevelMessage ({ channel, value }); }

    juce::Image snapshot() { return testing_support::snapshot (meter); }

    juce::uint32 now = 50000;
    LevelMeterComponent meter { LevelMeterScale::getDefault() };
};

/** Counts the component's repaint requests: JUCE hands each one to the cached image first. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++count, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}

    int count = 0;
};

/** Reads the same ballistics the meter reads, to tell when something is visible. */
struct Twin : LevelMeter::Subscriber
{
    explicit Twin (juce::uint32& clock) : LevelMeter::Subscriber (LevelMeterScale::getDefault(), 64)
    {
        setClock ([&clock] { return clock; });
    }

    void onNumChannelsChanged (int) override {}

    bool anythingVisible()
    {
        for (int i = 0; i < getNumChannels(); ++i)
            if (getScale().gainToPosition (juce::jmax (getPeak (i), getLevel (i))) > 0.001)
                return true;

        return false;
    }
};

bool isHalfCovered (juce::Colour pixel)
{
    return pixel.getAlpha() > 96 && pixel.getAlpha() < 160;
}

TEST (LevelMeterComponent, StereoVerticalMeterDrawsTwoBarsAtFullScale)
{
    ClockedMeter m (40, 300);
    m.send (0, 1.0);
    m.send (1, 1.0);
    const auto image = m.snapshot();
    testing_support::saveForReview (image, "meter-vertical-full-scale");

    // Bars 0..19.5 and 20.5..40: pixels 19 and 20 are each half covered, the rest full.
    for (int x = 1; x < 39; ++x)
    {
        const auto pixel = image.getPixelAt (x, 150);

        if (x == 19 || x == 20)
            EXPECT_TRUE (isHalfCovered (pixel)) << x << ": " << pixel.toDisplayString (true);
        else
            EXPECT_EQ (pixel, level) << x;
    }

    for (const int x : { 10, 30 })
    {
        EXPECT_EQ (image.getPixelAt (x, 298), level);
        EXPECT_EQ (image.getPixelAt (x, 11), level);
        EXPECT_EQ (image.getPixelAt (x, 10), peak); // 0 dB: level from y 10, peak line at y 10
        EXPECT_EQ (image.getPixelAt (x, 9).getAlpha(), 0); // no clip at 1.0
        EXPECT_EQ (image.getPixelAt (x, 1).getAlpha(), 0);
    }

    for (const auto& p : { juce::Point<int> (0, 150), { 39, 150 }, { 10, 0 }, { 30, 299 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), outline);
}

TEST (LevelMeterComponent, LevelAndPeakLineFollowTheScale)
{
    ClockedMeter m (40, 300);
    m.send (0, decibels (-12.0)); // position 2/3: y = 300 - 2/3 * 290 = 106.67, the line at 107
    const auto image = m.snapshot();

    EXPECT_EQ (image.getPixelAt (10, 105).getAlpha(), 0);
    EXPECT_NEAR (image.getPixelAt (10, 106).getAlpha(), 85, 3); // a third covered
    EXPECT_EQ (image.getPixelAt (10, 107), peak);
    EXPECT_EQ (image.getPixelAt (10, 108), level);
    EXPECT_EQ (image.getPixelAt (30, 200).getAlpha(), 0); // the silent channel draws nothing
}

struct ClipCase
{
    double value;
    std::vector<std::pair<juce::uint32, bool>> redAtMillis; // paints at these times after the message
};

void PrintTo (const ClipCase& c, std::ostream* os)
{
    *os << "peak " << juce::String (c.value, 10);
}

class LevelMeterClip : public testing::TestWithParam<ClipCase>
{
};

TEST_P (LevelMeterClip, RedWhileTheHeldPeakIsAboveTheThreshold)
{
    const auto& c = GetParam();
    ClockedMeter m (40, 300);
    const auto start = m.now;
    m.send (1, c.value);

    for (const auto& [millis, red] : c.redAtMillis)
    {
        m.now = start + millis;
        const auto image = m.snapshot();
        EXPECT_EQ (image.getPixelAt (30, 5) == clip, red) << millis << " ms";
        EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0) << "only the clipping channel lights";
    }
}

INSTANTIATE_TEST_SUITE_P (Peaks,
                          LevelMeterClip,
                          testing::Values (ClipCase { static_cast<double> (1.001f), { { 0, true }, { 1999, true }, { 2100, false } } },
                                           ClipCase { 1.5, { { 0, true }, { 1999, true }, { 2200, true }, { 2400, false } } },
                                           ClipCase { 1.001, { { 0, false } } },
                                           ClipCase { 1.0, { { 0, false }, { 1999, false } } }));

TEST (LevelMeterComponent, HorizontalMeterStacksBarsAndClipsAtTheRight)
{
    ClockedMeter m (300, 40);
    m.send (0, 1.5);
    m.send (1, decibels (-6.0)); // position 5/6: the peak line at x = round (241.67) = 242
    const auto image = m.snapshot();
    testing_support::saveForReview (image, "meter-horizontal");

    EXPECT_EQ (image.getPixelAt (150, 10), level);
    EXPECT_EQ (image.getPixelAt (290, 10), peak);
    EXPECT_EQ (image.getPixelAt (295, 10), clip);
    EXPECT_TRUE (isHalfCovered (image.getPixelAt (150, 19)));
    EXPECT_TRUE (isHalfCovered (image.getPixelAt (150, 20)));

    EXPECT_EQ (image.getPixelAt (150, 30), level);
    EXPECT_EQ (image.getPixelAt (242, 30), peak);
    EXPECT_EQ (image.getPixelAt (243, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (295, 30).getAlpha(), 0);

    // The second bar's peak line stays within that bar.
    m.send (0, 0.0);
    m.now += 10000;
    m.send (1, decibels (-6.0));
    const auto later = m.snapshot();
    EXPECT_EQ (later.getPixelAt (242, 30), peak);
    EXPECT_EQ (later.getPixelAt (242, 10).getAlpha(), 0);
    EXPECT_EQ (later.getPixelAt (242, 21), peak);
    EXPECT_TRUE (isHalfCovered (later.getPixelAt (242, 20)));
}

TEST (LevelMeterComponent, RepaintsWhileVisibleThenOnceMoreThenNotAtAll)
{
    ClockedMeter m (40, 300);
    Twin twin (m.now);
    twin.setNumChannels (2);

    auto* counter = new RepaintCounter();
    m.meter.setCachedComponentImage (counter); // owned by the component
    m.meter.setVisible (true);

    bool wasVisible = true; // a new meter has not yet cleared its bars
    int visibleTicks = 0;

    // One meter tick; the twin reads at the same moments, so its values match the meter's.
    auto tick = [&] {
        m.now += 33;
        const auto visible = twin.anythingVisible();
        const auto before = counter->count;
        m.meter.onLevelMessagesProcessed();
        const auto repaints = counter->count - before;

        EXPECT_EQ (repaints, visible || wasVisible ? 1 : 0) << "at " << m.now;
        visibleTicks += visible ? 1 : 0;
        wasVisible = visible;
        return repaints;
    };

    // Silent from the start: one repaint clears the bars, then none.
    EXPECT_EQ (tick(), 1);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (tick(), 0);

    m.send (1, 0.5);
    twin.onLevelMessage ({ 1, 0.5 });

    for (int i = 0; i < 400; ++i) // 13 s: the peak holds 2 s, then falls 94 dB at 11.7 dB/s
        tick();

    EXPECT_GT (visibleTicks, 200);
    EXPECT_FALSE (wasVisible);

    m.send (0, 0.01);
    twin.onLevelMessage ({ 0, 0.01 });
    EXPECT_EQ (tick(), 1);
}

TEST (LevelMeterComponent, FollowsTheMeterItIsGivenAndOutlivesIt)
{
    auto meter = std::make_unique<LevelMeter>();
    meter->prepareToPlay (3);
    LevelMeterComponent component (*meter, LevelMeterScale::getDefault(), {});
    component.setSize (50, 200);

    juce::AudioBuffer<float> block (3, 16);
    block.clear();
    block.setSample (2, 5, 1.0f);
    meter->measure (block);

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return component.getNumChannels() == 3 && component.getPeak (2) > 0.5; }));
    EXPECT_EQ (component.getPeak (0), 0.0);

    meter.reset();
    EXPECT_EQ (component.getPeak (2), 0.0);
    EXPECT_EQ (testing_support::countVisiblePixels (testing_support::snapshot (component), component.getLocalBounds().reduced (1)), 0);
}
} // namespace
