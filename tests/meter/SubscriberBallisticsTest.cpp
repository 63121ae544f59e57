/*
 * Checks how a display turns incoming peaks into levels, held peaks and clip flags as time passes.
 * Messages go straight into the display, without a meter, queue or timer, and the tests move its
 * clock by hand. A read-out handles the time since the previous read-out of that value, so the
 * order of sending, reading and advancing the clock decides each result. Expected values come from
 * decayFactor, which recomputes the decay independently.
 */
#include "MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using meter_testing::RecordingSubscriber;

namespace
{
double decayFactor (juce::uint32 elapsedMs, double dbPerSecond = 11.7)
{
    // The factor 0.05 is the 1/20 that turns decibels into gain. One second at 11.7 dB/s gives
    // 10^-0.585, about 0.26.
    return std::pow (10.0, -(elapsedMs / 1000.0 * dbPerSecond) * 0.05);
}

/** A stereo display whose clock has been read once, so that later read-outs see real intervals. */
struct Ballistics : public ::testing::Test
{
    void SetUp() override
    {
        display.setNumChannels (2);

        for (int channel = 0; channel < 2; ++channel)
        {
            display.getLevel (channel);
            display.getPeak (channel);
        }
    }

    void send (int channel, double peak) { display.onLevelMessage ({ channel, peak }); }

    RecordingSubscriber display;
};
} // namespace

TEST_F (Ballistics, LevelHoldsForItsHoldTimeThenTheWholeIntervalDecays)
{
    send (0, 1.0);
    EXPECT_EQ (display.getLevel (0), 1.0);

    display.now += 20;
    EXPECT_EQ (display.getLevel (0), 1.0) << "13 ms of the 33 ms hold are left";

    // The remaining 13 ms of hold run out inside this 20 ms interval. All 20 ms decay, not just
    // the 7 ms after the hold.
    display.now += 20;
    EXPECT_NEAR (display.getLevel (0), decayFactor (20), 1e-12) << "the run-out read applies its whole 20 ms";

    display.now += 1000;
    EXPECT_NEAR (display.getLevel (0), decayFactor (1020), 1e-12);
}

TEST_F (Ballistics, PeakHoldsTwoSecondsWhenReadEveryTick)
{
    send (1, 1.0);
    EXPECT_EQ (display.getPeak (1), 1.0);

    // 60 ticks of 33 ms leave 20 ms of hold.
    for (int tick = 0; tick < 60; ++tick)
    {
        display.now += 33;
        ASSERT_EQ (display.getPeak (1), 1.0) << "tick " << tick;
    }

    // Only 20 ms of hold are left, yet the full 33 ms decay, by the same rule as for the level.
    display.now += 33;
    EXPECT_NEAR (display.getPeak (1), decayFactor (33), 1e-12);

    display.now += 33;
    EXPECT_NEAR (display.getPeak (1), decayFactor (66), 1e-12);
}

TEST_F (Ballistics, DecayDoesNotDependOnHowOftenTheValueIsRead)
{
    RecordingSubscriber other;
    other.setNumChannels (2);
    other.getLevel (0);

    send (0, 0.8);
    other.onLevelMessage ({ 0, 0.8 });
    display.getLevel (0);
    other.getLevel (0);

    // Both past the hold first.
    display.now += 40;
    other.now += 40;
    display.getLevel (0);
    other.getLevel (0);

    for (int i = 0; i < 100; ++i)
    {
        display.now += 10;
        display.getLevel (0);
    }

    other.now += 1000;
    EXPECT_NEAR (display.getLevel (0), other.getLevel (0), 1e-12);
    EXPECT_NEAR (other.getLevel (0), 0.8 * decayFactor (1040), 1e-12);
}

TEST_F (Ballistics, ReadsExactlyZeroOnceTheFloorIsPassed)
{
    struct Gap
    {
        juce::uint32 ms;
        bool zero;
    };

    // At 11.7 dB/s, 8547 ms lose 99.9999 dB and 8548 ms lose 100.0116 dB. The display is already
    // about 0.47 dB down from the 40 ms before, yet the first gap must still read above zero, so
    // the 100 dB limit applies to the one interval and not to the total.
    for (const auto gap : { Gap { 8547, false }, Gap { 8548, true }, Gap { 60000, true } })
    {
        display.reset();
        display.getLevel (0);
        send (0, 1.0);
        display.getLevel (0);
        display.now += 40; // past the level hold
        display.getLevel (0);

        display.now += gap.ms;
        const auto value = display.getLevel (0);

        if (gap.zero)
            EXPECT_EQ (value, 0.0) << gap.ms;
        else
            EXPECT_GT (value, 0.0) << gap.ms;

        EXPECT_LT (value, 2e-5) << gap.ms;
    }
}

TEST_F (Ballistics, SmallerValueWaitsUntilTheDisplayHasFallenBelowIt)
{
    send (0, 1.0);
    display.getLevel (0);
    display.now += 40;
    display.getLevel (0);

    send (0, 0.5); // below the displayed value: no hold, kept pending
    display.now += 100;
    EXPECT_NEAR (display.getLevel (0), decayFactor (140), 1e-12);

    // After 2140 ms the old value is about 25 dB down, near 0.056, so the pending 0.5 takes over
    // undecayed.
    display.now += 2000; // 1.0 has fallen below 0.5 by now
    EXPECT_EQ (display.getLevel (0), 0.5);
}

TEST_F (Ballistics, ClipsAtTheSinglePrecisionThreshold)
{
    struct Case
    {
        double peak;
        bool clips;
    };

    // 1.001f is about 1.00100005 and thus slightly above the double 1.001, so the two fall on
    // different sides of the threshold.
    for (const auto c : { Case { 1.0, false }, Case { 1.001, false }, Case { static_cast<double> (1.001f), true }, Case { 2.0, true } })
    {
        display.clearClips();
        send (0, c.peak);
        EXPECT_EQ (display.isClipping (0), c.clips) << c.peak;
        EXPECT_FALSE (display.isClipping (1));
    }

    // The last case left channel 0 clipping, so this shows that reset clears the flag as well.
    display.reset();
    EXPECT_FALSE (display.isClipping (0));
}

TEST_F (Ballistics, ChannelsOutsideTheRecordsAreIgnoredOrReadAsZero)
{
    // The fixture has channels 0 and 1, so -1 and 2 are the nearest invalid numbers on either
    // side.
    send (-1, 0.9);
    send (2, 0.9);
    EXPECT_EQ (display.getLevel (0), 0.0);
    EXPECT_EQ (display.getLevel (1), 0.0);
    EXPECT_EQ (display.getLevel (2), 0.0);
    EXPECT_EQ (display.getPeak (-1), 0.0);
    EXPECT_FALSE (display.isClipping (5));
}

TEST (SubscriberChannels, NarrowDisplayFoldsEveryChannelIntoOne)
{
    RecordingSubscriber mono (1);
    mono.setNumChannels (2);
    ASSERT_EQ (mono.getNumChannels(), 1);

    mono.getLevel (0);
    mono.onLevelMessage ({ 0, 0.25 });
    mono.onLevelMessage ({ 1, 0.5 });
    mono.onLevelMessage ({ 0, 0.3 });
    // The later 0.3 on channel 0 does not replace the 0.5 from channel 1: the larger value wins.
    EXPECT_EQ (mono.getLevel (0), 0.5);

    RecordingSubscriber stereo (2);
    // Six channels exceed the maximum of two. The display then falls back to one folded channel
    // instead of showing the first two, and it reports its own count of 1.
    stereo.setNumChannels (6);
    EXPECT_EQ (stereo.getNumChannels(), 1);
    EXPECT_EQ (stereo.channelChanges, (std::vector<int> { 1 }));
}

TEST (SubscriberChannels, ResizingKeepsStateAndRestoresDefaultBallistics)
{
    RecordingSubscriber display;
    display.setNumChannels (2);
    display.getLevel (0);
    display.onLevelMessage ({ 1, 0.7 });
    display.setDecayRate (0.0);
    display.setPeakHoldTime (0);

    display.setNumChannels (6);
    EXPECT_EQ (display.getNumChannels(), 6);
    EXPECT_EQ (display.getLevel (1), 0.7);

    // Back to 2000 ms of hold and 11.7 dB/s.
    display.getPeak (3);
    display.onLevelMessage ({ 3, 0.5 });
    display.getPeak (3);
    // With the hold time of 0 set above, this read would already have decayed. With the decay rate
    // of 0, the read after it would still give 0.5.
    display.now += 1999;
    EXPECT_EQ (display.getPeak (3), 0.5);
    display.now += 1000;
    EXPECT_NEAR (display.getPeak (3), 0.5 * decayFactor (1000), 1e-12);
}

TEST_F (Ballistics, DisplaysOfDifferentRatesReadInTurnEachDecayAtTheirOwn)
{
    // Many displays read out after the same interval in one tick: each keeps its own rate and
    // floor, whatever the display before it used.
    RecordingSubscriber fast, floored;

    for (auto* d : { &fast, &floored })
    {
        d->setNumChannels (1);
        // The rate has to be set after setNumChannels, because a change of the channel count
        // restores the default ballistics.
        d->setDecayRate (60.0);
        d->getLevel (0);
    }

    send (0, 1.0);
    fast.onLevelMessage ({ 0, 1.0 });
    floored.onLevelMessage ({ 0, 1.0 });
    display.getLevel (0);
    fast.getLevel (0);
    floored.getLevel (0);

    for (int tick = 1; tick <= 3; ++tick)
    {
        display.now += 100;
        fast.now += 100;
        floored.now += 100;
        EXPECT_DOUBLE_EQ (display.getLevel (0), decayFactor (100 * tick));
        EXPECT_DOUBLE_EQ (fast.getLevel (0), decayFactor (100 * tick, 60.0));
        EXPECT_DOUBLE_EQ (display.getLevel (0), decayFactor (100 * tick)) << "read again at once: no further decay";
    }

    // 30 s at 60 dB/s is past any floor: the level is gone.
    floored.now += 30000;
    EXPECT_EQ (floored.getLevel (0), 0.0);
    display.now += 30;
    EXPECT_DOUBLE_EQ (display.getLevel (0), decayFactor (330));
}
