/*
 * Checks what one tap does with audio, timing, parameter offsets, saved state and metering. Some
 * tests render an impulse, a sine or seeded noise through a tap in a list and compare samples with
 * values worked out from tempo, sample rate and gain; others drive a bare DelayLine. A global
 * change is announced to a tap with setGlobal and then mainParameterChanged, and its sound follows
 * at updateValues or the next render. Meter readings arrive through the message loop, so those
 * tests pump it before they look at them.
 */
#include "TapTestSupport.h"

#include <dsp/meter/LevelMeterSubscriber.h>
#include <model/ParameterTypes.h>
#include <support/CapturedLog.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace taps_testing;

namespace
{
// Sample positions in most tests are worked out at this rate: a 4/4 bar at 120 bpm lasts 2 s,
// which is 96000 samples.
constexpr double rate = 48000.0;

/** A tap list of its own on a test context's parameters, so nothing else plays into it. */
class TapFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Filters off, so an impulse keeps its exact shape.
        setGlobal (context, PT::HiPassLowPassEnabled, 0.0f);
    }

    // The channel count is that of the wider layout, since input and output share one block:
    // stereo to 7.1.4 asks for 12 channels.
    void prepare (double sampleRate, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, int maxBlock = 512)
    {
        list.prepare ({ sampleRate, static_cast<juce::uint32> (maxBlock), static_cast<juce::uint32> (std::max (in.size(), out.size())) },
                      configurationOf (in, out));
    }

    // The list owns the tap. The reference is good only until the tap is removed, for example by
    // removeAllDelayLines.
    DelayLine& addTap (double bars)
    {
        list.addDelayLineAtPosition (bars);
        return *lastTap();
    }

    // Gets at the newest tap through the replay on subscribing: each tap in turn overwrites last,
    // so the final one stays. The result is null for an empty list. Subscribers see taps as const,
    // hence the const_cast for tests that edit them.
    DelayLine* lastTap()
    {
        DelayLine* last = nullptr;
        struct Finder : DelayLineList::Subscriber
        {
            DelayLine** out;
            void onDelayLineUpdated (int, const DelayLine* l) override { *out = const_cast<DelayLine*> (l); }
        } finder;
        // Has to be set before subscribing, because the replay calls the finder during subscribe
        // and writes through this pointer.
        finder.out = &last;
        finder.subscribe (list);
        return last;
    }

    TestContext context;
    DelayLineList list { context };
};

/** A tap's meter display that keeps every message. */
struct Recorder : LevelMeter::Subscriber
{
    Recorder() : LevelMeter::Subscriber (LevelMeterScale::getDefault(), 64) {}
    void onNumChannelsChanged (int) override {}
    void onLevelMessage (const LevelMessage& m) override { messages.push_back (m); }
    // One message per output channel and rendered block. They come in through the message loop, so
    // a test has to pump until the number it expects has arrived.
    std::vector<LevelMessage> messages;
};

// Checks all channels against the same list of (sample, value) pairs and wants exact zero at the
// other samples. An empty list therefore means silence.
void expectOnlyAt (const juce::AudioBuffer<float>& out, const std::vector<std::pair<int, float>>& expected, float tolerance = 1.0e-7f)
{
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        // Sums magnitudes, so stray samples of opposite sign cannot cancel, and a NaN fails the
        // comparison too. One sum per channel also gives one failure instead of thousands.
        double elsewhere = 0.0;

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto it = std::find_if (expected.begin(), expected.end(), [i] (const auto& e) { return e.first == i; });

            if (it != expected.end())
                EXPECT_NEAR (out.getSample (ch, i), it->second, tolerance) << "at " << i;
            else
                elsewhere += std::abs (out.getSample (ch, i));
        }

        EXPECT_EQ (elsewhere, 0.0);
    }
}
} // namespace

//==============================================================================
TEST_F (TapFixture, ImpulseArrivesWhereTempoAndTimeSignaturePutIt)
{
    struct Case
    {
        const char* name;
        double bars;
        double bpm;
        TS signature;
        std::vector<std::pair<int, float>> expected;
    };

    // The delay in samples is bars x numerator x 4 / denominator x 60 / bpm x 48000, held at
    // 480000. A 6/8 bar is three quarter notes, 1.5 s or 72000. For 0.3 bar at 130 bpm it is
    // 26584.615, split between two neighbours. A float of that size moves in steps of 1/512, so
    // the weights are 197/512 and 315/512 rather than 0.3846 and 0.6154.
    const std::vector<Case> cases {
        { "quarter bar at 120", 0.25, 120.0, { 4, 4 }, { { 24000, 1.0f } } },
        { "0.3 bar at 130 splits by linear interpolation", 0.3, 130.0, { 4, 4 }, { { 26584, 0.3847656f }, { 26585, 0.6152344f } } },
        { "one bar of 6/8 at 120", 1.0, 120.0, { 6, 8 }, { { 72000, 1.0f } } },
        { "one bar at 60", 1.0, 60.0, { 4, 4 }, { { 192000, 1.0f } } },
        { "tempo 0 gives the 10 s maximum", 1.0, 0.0, { 4, 4 }, { { 480000, 1.0f } } },
        { "six bars are held at 10 s", 6.0, 120.0, { 4, 4 }, { { 480000, 1.0f } } },
        { "position 0 is no delay", 0.0, 120.0, { 4, 4 }, { { 0, 1.0f } } },
    };

    prepare (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The tap of the previous case has to go, or its impulse would sound as well. The list
        // stays prepared, so the new tap needs no further prepare call.
        list.removeAllDelayLines();
        addTap (c.bars);

        // Renders 600 samples past the last expected one, so that the impulse lies inside the
        // output and a late second one would be noticed.
        const auto length = c.expected.back().first + 600;
        const auto out = render (list, impulse (2, length), 2, { 512 }, c.bpm, c.signature);
        expectOnlyAt (out, c.expected);
    }
}

TEST_F (TapFixture, VolumeOfMinusSixDecibelsScalesTheImpulse)
{
    prepare (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    auto& tap = addTap (0.25);
    tap.setValueFromText (PT::Volume, "-6");

    // Text goes in as typed and comes back with one decimal.
    EXPECT_EQ (tap.getValueText (PT::Volume), "-6.0");

    const auto out = render (list, impulse (2, 25000), 2, { 512 }, 120.0);
    // The tolerance is wider than the default because 0.501187 is itself a rounded form of
    // 10^(-6/20).
    expectOnlyAt (out, { { 24000, 0.501187f } }, 1.0e-6f);
}

TEST_F (TapFixture, HostileTimingNeverReachesTheDelayAsNaNOrNegative)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    // One odd timing value per case. A position that is NaN or negative counts as 0, an infinite
    // position or an unusable tempo gives the maximum delay, and a signature with a zero or
    // negative part is treated like 4/4.
    struct Case
    {
        const char* name;
        double bars;
        double bpm;
        TS signature;
        int expectedAt; // -1: silent for the rendered span (held at the maximum delay)
    };

    // 0.01 bar of 4/4 at 120 bpm is 20 ms, 960 samples.
    const Case cases[] {
        { "NaN position", nan, 120.0, { 4, 4 }, 0 },
        { "negative position", -1.0, 120.0, { 4, 4 }, 0 },
        { "infinite position", inf, 120.0, { 4, 4 }, -1 },
        { "NaN tempo", 0.01, nan, { 4, 4 }, -1 },
        { "negative tempo", 0.01, -120.0, { 4, 4 }, -1 },
        { "infinite tempo", 0.01, inf, { 4, 4 }, -1 },
        { "zero numerator", 0.01, 120.0, { 0, 4 }, 960 },
        { "zero denominator", 0.01, 120.0, { 4, 0 }, 960 },
        { "negative numerator", 0.01, 120.0, { -3, 4 }, 960 },
    };

    prepare (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        list.removeAllDelayLines();
        addTap (c.bars);

        // 2048 samples are enough to show the impulse at 960 but far short of the 480000 of the
        // maximum delay, so a tap held there stays silent for the whole render.
        const auto out = render (list, impulse (2, 2048), 2, { 512 }, c.bpm, c.signature);

        if (c.expectedAt >= 0)
            expectOnlyAt (out, { { c.expectedAt, 1.0f } });
        else
            expectOnlyAt (out, {});
    }
}

TEST_F (TapFixture, LowPassAboveNyquistStaysStable)
{
    // At 32 kHz the default 20 kHz low-pass lies above Nyquist.
    setGlobal (context, PT::HiPassLowPassEnabled, 1.0f);
    prepare (32000.0, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    auto& tap = addTap (0.0);
    // Without this the test could pass for the wrong reason: the cutoff must really be above the
    // 16 kHz Nyquist frequency when the audio runs.
    ASSERT_FLOAT_EQ (tap.getRealValue (PT::LowPass), 20000.0f);

    auto input = sine (2, 32000, 1000.0, 32000.0);
    // The impulse goes on top of the left sine only, so the filters meet a sudden jump as well as
    // a steady tone.
    input.addFrom (0, 0, impulse (1, 32000), 0, 0, 32000);
    const auto out = render (list, input, 2, { 512 }, 120.0);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (ch), out.getNumSamples());
        EXPECT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd()));
        // The input peaks at about 1 to 2, and an unstable filter would grow far past this bound
        // within the one second rendered. The finite check comes first because a NaN cannot be
        // judged by a comparison.
        EXPECT_LT (std::max (-range.getStart(), range.getEnd()), 2.0f);
    }
}

TEST_F (TapFixture, TapPreparedForMoreChannelsReadsOnlyTheBlocksChannels)
{
    // A tap prepared for a 12-channel pass-through meets a stereo block before its re-prepare.
    DelayLine tap (context.getParameters(), 0.0);
    // The tap is prepared for 12 channels on purpose, while the block below has 2. Reading by the
    // prepared count would run past the block's channels.
    tap.prepare ({ rate, 512, 12 }, configurationOf (juce::AudioChannelSet::create7point1point4(), juce::AudioChannelSet::create7point1point4()));

    auto input = impulse (2, 512, 3, 0.5f);
    juce::dsp::AudioBlock<float> block (input);
    tap.process (block, 120.0, {});
    // process takes the input in and the tap keeps its result until addTo. Clearing in between
    // removes the input, so the block ends up with the tap's part alone: 0.5, where the sum with
    // the input would be 1.0.
    block.clear();
    tap.addTo (block);

    expectOnlyAt (input, { { 3, 0.5f } });
}

//==============================================================================
TEST_F (TapFixture, NewTapSoundsAtTheDefaultsOfTheGlobalParameters)
{
    setGlobal (context, PT::HiPassLowPassEnabled, 1.0f);
    DelayLine tap (context.getParameters(), 0.5);

    EXPECT_FLOAT_EQ (tap.getRealValue (PT::Volume), 0.0f);
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::Pan), 0.0f);
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::Center), 0.0f);
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::LFE), -100.0f);
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::HiPass), 20.0f);
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::LowPass), 20000.0f);
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::Pitch), 0.0f);
    EXPECT_FLOAT_EQ (tap.getOffset (PT::PitchEnabled), -1.0f);
    EXPECT_FLOAT_EQ (tap.getOffset (PT::VolumeEnabled), 1.0f);
    EXPECT_DOUBLE_EQ (tap.getPosition(), 0.5);
    // DryWet exists only globally. Asking a tap for it gives an empty text and 0 rather than an
    // error.
    EXPECT_EQ (tap.getValueText (PT::DryWet), "");
    EXPECT_EQ (tap.getNormalisedValue (PT::DryWet), 0.0f);

    DelayLine next (context.getParameters());
    // Ids are handed out one after the other to all taps, so this holds only as long as no other
    // tap is made between the two.
    EXPECT_EQ (next.getId(), tap.getId() + 1);
}

TEST_F (TapFixture, OffsetsFollowTheGlobalValueAndInvertPan)
{
    DelayLine tap (context.getParameters(), 0.5);

    ASSERT_FLOAT_EQ (findParameter (context, PT::Pan).getValue(), 0.5f);
    tap.setNormalisedValue (PT::Pan, 0.8f);
    // The offset is the distance from the global value, and pan stores it with the sign turned
    // round: 0.8 - 0.5 = 0.3 becomes -0.3.
    EXPECT_NEAR (tap.getOffset (PT::Pan), -0.3f, 1.0e-6f);
    EXPECT_NEAR (tap.getNormalisedValue (PT::Pan), 0.8f, 1.0e-6f);
    // The real value comes from global plus stored offset: 0.5 - 0.3 = 0.2, which on the range
    // from -100 to 100 is -60. The normalised getter turns the sign back and gives 0.8.
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::Pan), -60.0f);

    // Above 1 is clamped before the offset is taken.
    tap.setNormalisedValue (PT::Volume, 1.7f);
    // 1.7 is taken as 1.0, and the global volume is at 0.5, so 0.5 remains as offset.
    EXPECT_NEAR (tap.getOffset (PT::Volume), 0.5f, 1.0e-6f);

    // A global change moves the tap with it; the value read back is not clamped.
    setGlobal (context, PT::Volume, 0.8f);
    tap.setNormalisedValue (PT::Volume, 1.0f);
    ASSERT_NEAR (tap.getOffset (PT::Volume), 0.2f, 1.0e-6f);
    setGlobal (context, PT::Volume, 1.0f);
    // Offset 0.2 stays while the global value rises from 0.8 to 1.0. The normalised sum reads 1.2,
    // but the real value stops at the top of the range, 24 dB.
    tap.mainParameterChanged (findParameter (context, PT::Volume));
    EXPECT_FLOAT_EQ (tap.getRealValue (PT::Volume), 24.0f);
    EXPECT_NEAR (tap.getNormalisedValue (PT::Volume), 1.2f, 1.0e-6f);

    tap.resetParameter (PT::Pan);
    EXPECT_EQ (tap.getOffset (PT::Pan), 0.0f);
}

TEST_F (TapFixture, StateRoundTripRestoresPositionAndOffsetsWithANewId)
{
    DelayLine tap (context.getParameters(), 0.7);
    tap.setNormalisedValue (PT::Pan, 0.8f);
    tap.setValueFromText (PT::Volume, "-6");
    tap.setNormalisedValue (PT::HiPass, 0.6f);
    tap.setNormalisedValue (PT::Center, 0.3f);
    tap.setNormalisedValue (PT::Pitch, 0.1f);

    const auto state = tap.toFlat();
    // All parameters a tap has, which is the global set without DryWet. The indices used below
    // depend on the order in which they are saved.
    ASSERT_EQ (state->parameterValues.size(), 13u);
    EXPECT_EQ (state->parameterValues[0]->type, PT::Volume);
    EXPECT_EQ (state->parameterValues[4]->type, PT::Pan);
    // The saved number is the size of the offset put through the parameter's range, not the pan
    // position: 0.3 on -100 to 100 is -100 + 0.3 x 200 = -40. The sign of the offset goes into the
    // separate negative flag.
    EXPECT_FLOAT_EQ (state->parameterValues[4]->value, -40.0f);
    EXPECT_TRUE (state->parameterValues[4]->negative);

    DelayLine restored (context.getParameters());
    ASSERT_TRUE (restored.fromFlat (state));

    EXPECT_NE (restored.getId(), tap.getId());
    EXPECT_DOUBLE_EQ (restored.getPosition(), 0.7);

    for (const auto kind : { PT::Volume, PT::Center, PT::LFE, PT::VolumeEnabled, PT::Pan, PT::FrontRear, PT::TopBottom, PT::PanEnabled, PT::HiPass, PT::LowPass, PT::HiPassLowPassEnabled, PT::Pitch, PT::PitchEnabled })
    {
        SCOPED_TRACE (getParameterId (kind).toStdString());
        // Offsets pass through real units on the way out and back, so they agree only to within
        // rounding.
        EXPECT_NEAR (restored.getOffset (kind), tap.getOffset (kind), 1.0e-5f);
        EXPECT_FLOAT_EQ (restored.getRealValue (kind), tap.getRealValue (kind));
    }

    // A null state is refused and must leave the tap as it was, which the position shows.
    EXPECT_FALSE (restored.fromFlat (nullptr));
    EXPECT_DOUBLE_EQ (restored.getPosition(), 0.7);
}

TEST_F (TapFixture, TinyFilterOffsetsAreLostByTheSavedFormat)
{
    // The format keeps the offset's magnitude in hertz; the skewed filter range maps offsets
    // this small onto its start, so they come back as 0. Kept as the format defines it.
    DelayLine tap (context.getParameters());
    tap.setNormalisedValue (PT::HiPass, 0.003f);
    // Makes sure the offset is still there in the tap before saving, so that the loss below can
    // only come from the saved format.
    ASSERT_NEAR (tap.getOffset (PT::HiPass), 0.003f, 1.0e-7f);

    DelayLine restored (context.getParameters());
    restored.fromFlat (tap.toFlat());
    EXPECT_EQ (restored.getOffset (PT::HiPass), 0.0f);
}

TEST_F (TapFixture, LatencyIsTheShiftersBlockWhilePitchIsOn)
{
    DelayLine tap (context.getParameters());
    EXPECT_EQ (tap.getLatencyInSamples(), 0);

    // The switch reaches the tap as the thread that renders it takes the change in.
    setGlobal (context, PT::PitchEnabled, 1.0f);
    tap.mainParameterChanged (findParameter (context, PT::PitchEnabled));
    EXPECT_EQ (tap.getLatencyInSamples(), 0) << "not taken in yet";
    tap.updateValues();
    EXPECT_EQ (tap.getLatencyInSamples(), 0) << "unprepared";

    // The latency is a tenth of a second at each rate, so it has to be worked out again on every
    // prepare. The pitch switch taken in above has to survive these prepares.
    for (const auto& [sampleRate, expected] : { std::pair { 48000.0, 4800 }, { 44100.0, 4410 }, { 96000.0, 9600 } })
    {
        tap.prepare ({ sampleRate, 512, 2 }, configurationOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        EXPECT_EQ (tap.getLatencyInSamples(), expected);
    }

    setGlobal (context, PT::PitchEnabled, 0.0f);
    tap.mainParameterChanged (findParameter (context, PT::PitchEnabled));
    tap.updateValues();
    EXPECT_EQ (tap.getLatencyInSamples(), 0);
}

TEST_F (TapFixture, SwitchingPitchCrossfadesBetweenTheDelayAndOneLatencyLater)
{
    // At 0 semitones a tap with pitch on is its input one latency later. Switched while a tone
    // plays, it goes from one to the other in one ramp, each way, and is then exactly that.
    prepare (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    // At position 0 the tap adds no delay of its own, so any delay in the output comes from the
    // pitch shifter.
    auto& tap = addTap (0.0);
    setGlobal (context, PT::HiPassLowPassEnabled, 0.0f);
    tap.mainParameterChanged (findParameter (context, PT::HiPassLowPassEnabled));

    // The tap takes the switch in on the next render, so the ramp starts with the first sample of
    // the following part.
    const auto switchPitch = [&] (bool on) {
        setGlobal (context, PT::PitchEnabled, on ? 1.0f : 0.0f);
        tap.mainParameterChanged (findParameter (context, PT::PitchEnabled));
    };

    // Three parts of 12 blocks, 6144 samples each. That is longer than the 4800 samples of
    // latency, so each part also shows the state after the ramp.
    const auto tone = sine (2, 36 * 512, 440.0, rate);
    // Cuts a stretch out of one continuous tone. The tap keeps its history between renders, so the
    // parts must join without a jump for the delayed samples to match.
    const auto firstPart = [&] (int from, int length) {
        juce::AudioBuffer<float> part (2, length);
        for (int ch = 0; ch < 2; ++ch)
            part.copyFrom (ch, 0, tone, ch, from, length);
        return part;
    };

    const auto before = render (list, firstPart (0, 12 * 512), 2, { 512 }, 120.0);
    switchPitch (true);
    const auto on = render (list, firstPart (12 * 512, 12 * 512), 2, { 512 }, 120.0);
    switchPitch (false);
    const auto off = render (list, firstPart (24 * 512, 12 * 512), 2, { 512 }, 120.0);

    // Before the tone begins the delayed side reads silence.
    const auto at = [&] (int t) { return t >= 0 ? tone.getSample (0, t) : 0.0f; };
    const auto expectRamp = [&] (const juce::AudioBuffer<float>& out, int start, int fromDelay, int toDelay) {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto t = start + i;
            // Counts from i + 1, so the first sample after the switch has already moved by one
            // step and the last sample of the ramp is fully on the new side.
            const auto gain = juce::jmin (1.0f, static_cast<float> (i + 1) / static_cast<float> (DelayLine::pitchSwitchFadeSamples));
            // Once the ramp is over the target sample is taken directly, since the mixing formula
            // could leave a rounding error even at gain 1.
            const auto expected = i + 1 >= DelayLine::pitchSwitchFadeSamples ? at (t - toDelay) : at (t - fromDelay) + gain * (at (t - toDelay) - at (t - fromDelay));
            ASSERT_NEAR (out.getSample (0, i), expected, 1.0e-6f) << "sample " << t;
        }
    };

    // With pitch off, filters off and no delay, the output must equal the input to the bit.
    for (int i = 0; i < before.getNumSamples(); ++i)
        ASSERT_EQ (before.getSample (0, i), tone.getSample (0, i));

    // The part starts at sample 6144, where the delayed side reads the tone at 6144 - 4800 = 1344,
    // a sample from the part before.
    expectRamp (on, 12 * 512, 0, 4800);
    expectRamp (off, 24 * 512, 4800, 0);
}

TEST_F (TapFixture, MeterMeasuresOnlyTheSamplesOfTheBlock)
{
    prepare (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    auto& tap = addTap (0.0);
    Recorder recorder;
    // The subscription has to be in place before rendering, so that the first block's levels reach
    // the recorder. An unknown tap id gives an empty subscription.
    recorder.setSubscription (list.subscribeToLevelMeter (tap.getId(), &recorder));
    EXPECT_TRUE (list.subscribeToLevelMeter (-5, &recorder).isEmpty());

    // A loud sample late in a long block, then a short silent block.
    render (list, impulse (2, 512, 400, 0.9f), 2, { 512 }, 120.0);
    // This block is shorter than the position of the loud sample, 400. A meter that measured the
    // full prepared length of 512 could pick up the old 0.9 again.
    render (list, impulse (2, 100, 0, 0.0f), 2, { 100 }, 120.0);

    // Two blocks on two channels make four messages: the first two belong to the loud block, the
    // last two to the silent one.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return recorder.messages.size() >= 4; }, 2000));
    ASSERT_EQ (recorder.messages.size(), 4u);
    EXPECT_NEAR (recorder.messages[0].peak, 0.9, 1.0e-6);
    EXPECT_NEAR (recorder.messages[1].peak, 0.9, 1.0e-6);
    EXPECT_EQ (recorder.messages[2].peak, 0.0);
    EXPECT_EQ (recorder.messages[3].peak, 0.0);
}

// Onto 7.1.4, each output's meter reads the peak of exactly what the tap added to that output,
// block after block: while the pan ramps settle (the panner renders) and once they have (the
// outputs fed from one input channel take their peaks from that channel's).
TEST_F (TapFixture, MeterOfEverySurroundOutputIsThePeakOfWhatTheTapAdded)
{
    constexpr int numOutputs = 12;
    constexpr int blockSize = 512;
    prepare (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());
    auto& tap = addTap (0.0);
    Recorder recorder;
    recorder.setSubscription (list.subscribeToLevelMeter (tap.getId(), &recorder));

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::minstd_rand random (3);
    std::uniform_real_distribution<float> uniform (-0.7f, 0.7f);
    juce::AudioBuffer<float> input (2, blockSize);

    for (int block = 0; block < 80; ++block)
    {
        // The right input is quieter, so the two channels have different peaks, and a meter that
        // takes its value from the wrong input shows a wrong number.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, uniform (random) * (ch == 0 ? 1.0f : 0.3f));

        const auto out = render (list, input, numOutputs, { blockSize }, 120.0);
        // Each block is metered before the next is rendered, so its 12 messages can be compared
        // with exactly the audio they belong to.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return recorder.messages.size() >= numOutputs; }, 2000));
        ASSERT_EQ (recorder.messages.size(), static_cast<size_t> (numOutputs));

        for (const auto& message : recorder.messages)
            EXPECT_EQ (message.peak, static_cast<double> (out.getMagnitude (message.channel, 0, blockSize)))
                << "block " << block << ", output " << message.channel;

        // The next block's wait and count start from zero only when this block's messages are
        // gone.
        recorder.messages.clear();
    }
}

// Onto 7.1.4 the list sums taps group by group, computing once the outputs that a group reaches
// alike: taps panned only left and right reach the side and top channels of a side alike, taps
// placed to the front, rear, top or bottom part them, and a placement that moves while the tap
// plays makes its panner render. The output must be, to the bit, each tap rendered alone and
// the results added in tap order, and each tap's meter the peak of what it added.
TEST_F (TapFixture, TapsSummedTogetherOntoSurroundGiveExactlyTheirSumOneByOne)
{
    constexpr int numOutputs = 12;
    constexpr int numTaps = 20;
    constexpr int blockSize = 256;
    const auto in = juce::AudioChannelSet::stereo();
    const auto out = juce::AudioChannelSet::create7point1point4();
    const auto spec = juce::dsp::ProcessSpec { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (numOutputs) };
    prepare (rate, in, out, blockSize);

    // Each list in alone owns the copy of one tap. aloneTaps points into those lists and is valid
    // only while they live.
    std::vector<std::unique_ptr<DelayLineList>> alone;
    std::vector<DelayLine*> taps, aloneTaps;

    for (int t = 0; t < numTaps; ++t)
    {
        auto& tap = addTap (0.01 * (t + 1));
        tap.setNormalisedValue (PT::Pan, 0.05f * static_cast<float> (t));

        // Taps 8 to 15 (the second group) are placed apart; tap 3 moves during the test.
        if (t >= 8 && t < 16)
        {
            // Even taps move between front and rear, odd ones between top and bottom, from 0.2 for
            // tap 8 up to 0.9 for tap 15, so the taps of this group differ from each other.
            tap.setNormalisedValue (t % 2 == 0 ? PT::FrontRear : PT::TopBottom, 0.2f + 0.1f * static_cast<float> (t - 8));
            tap.setNormalisedValue (PT::Center, 0.6f);
        }

        taps.push_back (&tap);
        alone.push_back (std::make_unique<DelayLineList> (context));
        alone.back()->prepare (spec, configurationOf (in, out));
        auto copy = std::make_unique<DelayLine> (context.getParameters());
        // Copied through the saved state only after all settings are made, so the copy has the
        // same position and offsets under an id of its own.
        copy->fromFlat (tap.toFlat());
        // The raw pointer has to be taken before the move, which leaves copy empty.
        aloneTaps.push_back (copy.get());
        alone.back()->addDelayLine (std::move (copy));
    }

    // Created at full size and not resized afterwards: the subscriptions below are given the
    // address of each element, and growing the vector would move them.
    std::vector<Recorder> recorders (numTaps);

    for (int t = 0; t < numTaps; ++t)
        recorders[static_cast<size_t> (t)].setSubscription (list.subscribeToLevelMeter (taps[static_cast<size_t> (t)]->getId(), &recorders[static_cast<size_t> (t)]));

    std::minstd_rand random (23);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (2, blockSize);

    for (int block = 0; block < 40; ++block)
    {
        // Block 20 starts at sample 5120. Tap 3 sits at 0.04 bar, 3840 samples, so it is already
        // sounding when it is moved. Its copy gets the same change before either is rendered.
        if (block == 20)
        {
            taps[3]->setNormalisedValue (PT::FrontRear, 0.9f);
            ASSERT_TRUE (aloneTaps[3]->fromFlat (taps[3]->toFlat()));
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, uniform (random));

        const auto together = render (list, input, numOutputs, { blockSize }, 120.0);
        juce::AudioBuffer<float> sum (numOutputs, blockSize);
        sum.clear();
        std::vector<juce::AudioBuffer<float>> parts;

        // Adds the parts in tap order. Float addition depends on the order, and the comparison
        // below is exact, so another order could differ in the last bit.
        for (auto& single : alone)
        {
            parts.push_back (render (*single, input, numOutputs, { blockSize }, 120.0));

            for (int ch = 0; ch < numOutputs; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    sum.setSample (ch, i, sum.getSample (ch, i) + parts.back().getSample (ch, i));
        }

        for (int ch = 0; ch < numOutputs; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (together.getSample (ch, i), sum.getSample (ch, i)) << "block " << block << ", output " << ch << ", at " << i;

        // Waits for the last tap's meter only; the size check in the loop below then makes sure
        // that each of the other taps has its 12 messages as well.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return recorders.back().messages.size() >= numOutputs; }, 2000));

        for (int t = 0; t < numTaps; ++t)
        {
            auto& messages = recorders[static_cast<size_t> (t)].messages;
            ASSERT_EQ (messages.size(), static_cast<size_t> (numOutputs)) << "tap " << t;

            // The tap's own render is the reference here, as the peak of the summed output would
            // include the other taps.
            for (const auto& message : messages)
                EXPECT_EQ (message.peak, static_cast<double> (parts[static_cast<size_t> (t)].getMagnitude (message.channel, 0, blockSize)))
                    << "block " << block << ", tap " << t << ", output " << message.channel;

            messages.clear();
        }
    }
}

TEST_F (TapFixture, ShifterRunsOnTheHostBlocksWhateverTheirLength)
{
    // At 0 semitones the shifter's output is its input delayed by exactly its latency; blocks of
    // odd lengths must neither overrun its buffers nor lose samples.
    prepare (rate, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    auto& tap = addTap (0.0);
    setGlobal (context, PT::PitchEnabled, 1.0f);
    tap.mainParameterChanged (findParameter (context, PT::PitchEnabled));
    tap.updateValues();
    // Pins the number the expected position is built on: the impulse at 100 plus 4800 of latency
    // comes out at 4900.
    ASSERT_EQ (tap.getLatencyInSamples(), 4800);

    // The lengths include a single sample and an odd 37, so the shifter's own block borders fall
    // at changing places within the host's blocks.
    const auto out = render (list, impulse (2, 6000, 100), 2, { 512, 37, 100, 1, 256 }, 120.0);
    expectOnlyAt (out, { { 4900, 1.0f } }, 1.0e-6f);
}

TEST_F (TapFixture, TapWithoutAPannerForItsLayoutIsLoggedAndKeepsRunning)
{
    // Held by pointer so that capturing can end as soon as the lines are copied, before the checks
    // and the renders that follow.
    auto log = std::make_unique<testing_support::CapturedLog>();

    DelayLine tap (context.getParameters(), 0.0);
    // 5.1 into stereo is the layout pair without a panner. The prepare must log that and still
    // leave a tap that can be processed.
    tap.prepare ({ rate, 512, 6 }, configurationOf (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo()));
    const auto lines = log->lines();
    log.reset();

    ASSERT_FALSE (lines.empty());
    EXPECT_NE (lines.back().text.find ("Failed to prepare surround panner for 5.1 Surround => Stereo"), std::string::npos) << lines.back().text;

    // Panning on: silence. Panning off: the first input channels pass unpanned.
    const auto renderOnce = [&] {
        auto buffer = impulse (6, 512, 0, 0.5f);
        juce::dsp::AudioBlock<float> block (buffer);
        tap.process (block, 120.0, {});
        // Covers the first two channels of the same buffer. They are cleared before addTo, so the
        // input left in them does not count as output.
        juce::dsp::AudioBlock<float> out (buffer.getArrayOfWritePointers(), 2, 512);
        out.clear();
        tap.addTo (out);
        // Keeps the two output channels and drops the other four, which still hold the input
        // impulse and would otherwise show up in the magnitude.
        buffer.setSize (2, 512, true);
        return buffer;
    };

    // Uses the same 0.5 impulse as the second render, so the silence here comes from panning being
    // on and not from the input.
    EXPECT_EQ (renderOnce().getMagnitude (0, 512), 0.0f);

    setGlobal (context, PT::PanEnabled, 0.0f);
    tap.mainParameterChanged (findParameter (context, PT::PanEnabled));
    const auto passed = renderOnce();
    // The impulse comes through at its full 0.5 and without delay, so nothing but the missing
    // panner had kept the tap silent.
    EXPECT_EQ (passed.getSample (0, 0), 0.5f);
    EXPECT_EQ (passed.getSample (1, 0), 0.5f);
}
