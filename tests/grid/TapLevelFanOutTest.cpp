#include <dsp/DelayLine.h>
#include <dsp/DelayLineList.h>
#include <dsp/meter/LevelMeterScale.h>
#include <gui/components/rows/TapLevelFanOut.h>
#include <support/TestContext.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <random>

using testing_support::pumpMessagesUntil;

namespace
{
/**
    A display with a delay point's ballistics and clock read as a point reads them: the level
    and peak at every drain, as the point's tick does, and again whenever the test paints.
*/
struct PointLikeDisplay : LevelMeter::Subscriber
{
    explicit PointLikeDisplay (const juce::uint32& clock) : LevelMeter::Subscriber (LevelMeterScale::getDelayPointScale(), 1)
    {
        setClock ([&clock] { return clock; });
    }

    void onLevelMessagesProcessed() override
    {
        ++drains;
        read();
    }

    void onNumChannelsChanged (int numChannels) override
    {
        channelCounts.push_back (numChannels);
        setDecayRate (250.0);
        setPeakHoldTime (2000);
    }

    void read() { seen.push_back ({ getLevel (0), getPeak (0), isClipping (0), getNumChannels() }); }

    struct Seen
    {
        double level, peak;
        bool clipping;
        int numChannels;

        bool operator== (const Seen& other) const
        {
            // Bit for bit: the same operations on the same values.
            return std::memcmp (&level, &other.level, sizeof (double)) == 0 && std::memcmp (&peak, &other.peak, sizeof (double)) == 0
                && clipping == other.clipping && numChannels == other.numChannels;
        }
    };

    std::vector<Seen> seen;
    std::vector<int> channelCounts;
    int drains = 0;
};

void PrintTo (const PointLikeDisplay::Seen& s, std::ostream* os)
{
    *os << "level " << s.level << " peak " << s.peak << (s.clipping ? " clipping" : "") << " channels " << s.numChannels;
}

/**
    What a delay point shows of its ballistics (its brightness and its clip colour), read as a
    point reads them, and settled as a point settles: once dark.
*/
struct SettlingDisplay : LevelMeter::Subscriber
    , TapLevelFanOut::Settling
{
    explicit SettlingDisplay (const juce::uint32& clock) : LevelMeter::Subscriber (LevelMeterScale::getDelayPointScale(), 1)
    {
        setClock ([&clock] { return clock; });
    }

    void onLevelMessagesProcessed() override { dark = read(); }

    void onNumChannelsChanged (int) override
    {
        setDecayRate (250.0);
        setPeakHoldTime (400); // a point holds for 2 s; shorter, so that clips settle within the test
    }

    bool isSettled() override { return dark; }
    void catchUp (juce::uint32 millisAgo) override { catchUpReadOuts (millisAgo); }

    /** Reads as a point reads; true when the look is dark. */
    bool read()
    {
        const auto level = getLevel (0);
        const auto brightness = level > 0.0 ? juce::jlimit (0.0f, 1.0f, static_cast<float> (1.0 + 0.3 * std::log10 (juce::jmin (level, 1.0)))) : 0.0f;
        const auto clipping = getPeak (0) >= clipThreshold;
        looks.push_back ({ getClockMillis(), brightness, clipping });
        return brightness == 0.0f && ! clipping;
    }

    struct Look
    {
        juce::uint32 when;
        float brightness;
        bool clipping;

        bool isLit() const { return brightness > 0.0f || clipping; }
        bool operator== (const Look& other) const { return when == other.when && brightness == other.brightness && clipping == other.clipping; }
    };

    std::vector<Look> looks;
    bool dark = false;
};
} // namespace

TEST (TapLevelFanOut, DisplaysFedThroughItSeeExactlyWhatTheMeterItselfWouldShowThem)
{
    juce::uint32 now = 100000;
    auto meter = std::make_unique<LevelMeter>();
    meter->prepareToPlay (12);

    PointLikeDisplay direct (now), throughFanOut (now), secondThroughFanOut (now);
    direct.subscribe (*meter);

    auto fanOut = std::make_shared<TapLevelFanOut> ([&meter] (LevelMeter::Subscriber* s) { return meter->subscribe (s); });
    throughFanOut.setSubscription (fanOut->add (&throughFanOut));
    secondThroughFanOut.setSubscription (fanOut->add (&secondThroughFanOut));
    EXPECT_EQ (fanOut->getNumDisplays(), 2u);

    std::minstd_rand random (11);
    std::uniform_int_distribution<int> channels (-1, 13), messagesPerTick (0, 14), steps (25, 40), kinds (0, 9);
    std::uniform_real_distribution<double> loud (-30.0, 1.0), quiet (-95.0, -45.0), mixed (-80.0, 1.0);

    // Noise, silence, clipping, values no display takes (negative channels, channels past the
    // meter's, NaN, below zero), channel counts that change under the displays and reads between
    // the ticks, as paints make them.
    for (int tick = 0; tick < 120; ++tick)
    {
        SCOPED_TRACE (tick);

        if (tick == 50)
            meter->prepareToPlay (2);
        else if (tick == 75)
            meter->prepareToPlay (0);
        else if (tick == 85)
            meter->prepareToPlay (12);

        // Loud, quiet, silent and mixed stretches of fifteen ticks.
        const auto stretch = (tick / 15) % 4;
        auto& decibels = stretch == 0 ? loud : stretch == 1 ? quiet
                                                            : mixed;

        for (int i = 0, n = stretch == 2 ? 0 : messagesPerTick (random); i < n; ++i)
        {
            const auto kind = kinds (random);
            const auto peak = kind == 0 ? std::numeric_limits<double>::quiet_NaN() : kind == 1 ? -0.5
                : kind == 2                                                                    ? 0.0
                                                                                               : juce::Decibels::decibelsToGain (decibels (random), -100.0);
            meter->push ({ channels (random), peak });
        }

        now += (juce::uint32) steps (random);
        const auto drains = direct.drains;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return direct.drains > drains && throughFanOut.drains > drains; }));

        if (tick % 3 == 0)
        {
            now += (juce::uint32) steps (random) / 3;

            for (auto* display : { &direct, &throughFanOut, &secondThroughFanOut })
                display->read();
        }
    }

    // The meter goes: every display drops to zero and hears of it once.
    const auto drains = direct.drains;
    meter.reset();
    EXPECT_EQ (direct.drains, drains + 1);

    for (auto* display : { &direct, &throughFanOut, &secondThroughFanOut })
        display->read();

    EXPECT_EQ (throughFanOut.drains, direct.drains);
    EXPECT_EQ (throughFanOut.channelCounts, direct.channelCounts);
    // Subscribed to the prepared count, applied again by the first tick, then 2, 0 and 12 channels.
    EXPECT_EQ (throughFanOut.channelCounts, (std::vector<int> { 1, 1, 1, 0, 1 }));
    ASSERT_EQ (throughFanOut.seen.size(), direct.seen.size());
    EXPECT_EQ (secondThroughFanOut.seen, throughFanOut.seen);

    for (size_t i = 0; i < direct.seen.size(); ++i)
        ASSERT_EQ (throughFanOut.seen[i], direct.seen[i]) << "read " << i;

    EXPECT_EQ (direct.seen.back().level, 0.0);
    EXPECT_GT (std::count_if (direct.seen.begin(), direct.seen.end(), [] (const auto& s) { return s.clipping; }), 0);
}

TEST (TapLevelFanOut, TheDisplaysOfATapShareOneFanOutThatGoesWithTheLast)
{
    testing_support::TestContext context;
    context.prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());
    auto& list = context.getDelayLineList();

    std::vector<int> ids;

    for (const auto bars : { 0.5, 1.0 })
    {
        auto line = std::make_unique<DelayLine> (context.getParameters(), bars);
        ids.push_back (line->getId());
        list.addDelayLine (std::move (line));
    }

    juce::uint32 now = 0;
    PointLikeDisplay a (now), b (now), c (now), lost (now);
    const auto before = TapLevelFanOut::getNumShared();

    auto first = TapLevelFanOut::subscribe (list, ids[0], &a);
    auto second = TapLevelFanOut::subscribe (list, ids[0], &b);
    EXPECT_EQ (TapLevelFanOut::getNumShared(), before + 1);

    auto other = TapLevelFanOut::subscribe (list, ids[1], &c);
    EXPECT_EQ (TapLevelFanOut::getNumShared(), before + 2);

    // Sized to the tap's twelve outputs, folded into the one channel a point shows.
    EXPECT_EQ (a.channelCounts, (std::vector<int> { 1 }));
    EXPECT_EQ (b.getNumChannels(), 1);

    EXPECT_TRUE (TapLevelFanOut::subscribe (list, -5, &lost).isEmpty()) << "no such tap";
    EXPECT_TRUE (TapLevelFanOut::subscribe (list, ids[0], nullptr).isEmpty());
    EXPECT_EQ (TapLevelFanOut::getNumShared(), before + 2);

    first.unsubscribe();
    EXPECT_EQ (TapLevelFanOut::getNumShared(), before + 2);
    second.unsubscribe();
    EXPECT_EQ (TapLevelFanOut::getNumShared(), before + 1);

    // A tap that goes leaves its displays at zero, told once, and their fan-out harmless.
    const auto drains = c.drains;
    list.removeDelayLine (ids[1]);
    EXPECT_EQ (c.drains, drains + 1);
    EXPECT_EQ (c.getLevel (0), 0.0);
    other.unsubscribe();
    EXPECT_EQ (TapLevelFanOut::getNumShared(), before);
}

TEST (TapLevelFanOut, DisplaysLeftOutOfSilentTicksOnceSettledShowWhatTheyWouldHaveShown)
{
    juce::uint32 now = 200000;
    LevelMeter meter;
    meter.prepareToPlay (2);

    SettlingDisplay direct (now), throughFanOut (now);
    direct.subscribe (meter);

    auto fanOut = std::make_shared<TapLevelFanOut> ([&meter] (LevelMeter::Subscriber* s) { return meter.subscribe (s); });
    fanOut->setClock ([&now] { return now; });
    throughFanOut.setSubscription (fanOut->add (&throughFanOut));

    std::minstd_rand random (5);
    std::uniform_int_distribution<int> steps (31, 36);
    std::uniform_real_distribution<double> loud (-20.0, -1.0), quiet (-75.0, -55.0), clipping (0.01, 1.0);

    // Stretches of ticks: kind of level (0 silent, 1 loud, 2 quiet, 3 clipping) and length. A clip
    // after a settled silence holds as long as it would have with every tick read.
    const std::pair<int, int> stretches[] { { 1, 8 }, { 0, 20 }, { 2, 6 }, { 0, 12 }, { 3, 1 }, { 0, 25 }, { 1, 5 }, { 0, 10 }, { 3, 1 }, { 0, 16 } };
    int tick = 0;

    for (const auto& [kind, length] : stretches)
    {
        for (int i = 0; i < length; ++i, ++tick)
        {
            SCOPED_TRACE (tick);

            if (kind != 0)
            {
                auto& decibels = kind == 1 ? loud : kind == 2 ? quiet
                                                              : clipping;
                meter.push ({ i % 2, juce::Decibels::decibelsToGain (decibels (random)) });
            }

            now += (juce::uint32) steps (random);
            const auto drains = direct.looks.size();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return direct.looks.size() > drains; }));

            // A paint between ticks, sometimes: the reads a neighbour's repaint makes.
            if (tick % 4 == 1)
            {
                now += 9;
                direct.read();
                throughFanOut.read();
            }
        }
    }

    EXPECT_GE (fanOut->getNumTicksLeftOut(), 30) << "silent stretches are left out once the display has settled";

    // Left out, a settled display reads less often: it is dark at every read it misses. Lit, it
    // shows the same at the same moments, clips and holds included.
    const auto lit = [] (const std::vector<SettlingDisplay::Look>& looks) {
        std::vector<SettlingDisplay::Look> shown;
        std::copy_if (looks.begin(), looks.end(), std::back_inserter (shown), [] (const auto& look) { return look.isLit(); });
        return shown;
    };

    const auto shown = lit (direct.looks);
    EXPECT_TRUE (lit (throughFanOut.looks) == shown);
    EXPECT_GT (shown.size(), 20u);
    EXPECT_GT (std::count_if (shown.begin(), shown.end(), [] (const auto& look) { return look.clipping; }), 5);
}
