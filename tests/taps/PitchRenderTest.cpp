// Pitch as a host renders it: faster than real time on a thread of its own while the message
// loop never runs, offline (isNonRealtime) where two renders must be identical, and switched on
// and off mid-play, where nothing may click.

#include "TapTestSupport.h"

#include <support/CapturedLog.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int latency = 4800;
// At 120 bpm in 4/4 a bar is two seconds.
constexpr int samplesPerBar = 96000;

/** A project as a host loads it: the default four taps, or taps restored from a saved state,
    spread evenly over four bars, with every global parameter at its default (filters on). */
struct Project
{
    const char* name;
    int numTaps;
    bool restored;

    std::vector<int> echoes() const
    {
        std::vector<int> delays;
        const auto spacing = restored ? 4 * samplesPerBar / numTaps : samplesPerBar / 4;

        for (int i = 1; i <= numTaps; ++i)
            delays.push_back (i * spacing);

        return delays;
    }
};

juce::MemoryBlock savedState (const Project& project)
{
    HostedProcessor source (CS::stereo(), CS::stereo(), sampleRate, blockSize);
    auto& list = source->getDelayLineList();
    list.removeAllDelayLines();

    for (const auto delay : project.echoes())
        list.addDelayLineAtPosition (static_cast<double> (delay) / samplesPerBar);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    return saved;
}

std::unique_ptr<HostedProcessor> load (const Project& project, bool offline)
{
    auto host = std::make_unique<HostedProcessor> (CS::stereo(), CS::stereo(), sampleRate, blockSize);

    if (project.restored)
    {
        const auto saved = savedState (project);
        (*host)->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        if (! testing_support::pumpMessagesUntil ([&] { return (*host)->getDelayLineList().getNumDelayLines() == project.numTaps; }))
            throw std::runtime_error ("the taps were not restored");
    }

    // Wet only: what is heard is the taps, once the mixer's ramp from its first setting is over.
    setGlobalReal (**host, PT::DryWet, 100.0f);
    (*host)->setNonRealtime (offline);
    host->runSilence (16 * blockSize);
    return host;
}

/** How pitch comes on: before the render, or at a sample of it (a block boundary). */
struct PitchSwitch
{
    float semitones = 0.0f;
    int onAt = 0;
    int offAt = -1;
};

/** Runs the input through processBlock on a thread of its own, as a host's audio thread does,
    while the message thread only waits: its loop never runs. Pitch is switched as automation
    switches it, from the audio thread between blocks. */
juce::AudioBuffer<float> renderOnAudioThread (MainPluginProcessor& processor, const juce::AudioBuffer<float>& input, const PitchSwitch& pitch)
{
    // Whole blocks only: the input's length is a multiple of the block size.
    jassert (input.getNumSamples() % blockSize == 0);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    output.clear();

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        setGlobalReal (processor, PT::Pitch, pitch.semitones);

        for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
        {
            if (start == pitch.onAt)
                setGlobal (processor, PT::PitchEnabled, 1.0f);

            if (start == pitch.offAt)
                setGlobal (processor, PT::PitchEnabled, 0.0f);

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, start, blockSize);

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, buffer, ch, 0, blockSize);
        }
    });

    audio.join();
    return output;
}

double energy (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    double sum = 0.0;

    for (int i = juce::jmax (0, start); i < juce::jmin (end, buffer.getNumSamples()); ++i)
        sum += static_cast<double> (buffer.getSample (channel, i)) * buffer.getSample (channel, i);

    return sum;
}

juce::AudioBuffer<float> noise (int numSamples, int seed)
{
    juce::AudioBuffer<float> result (2, numSamples);
    std::minstd_rand random (static_cast<unsigned> (seed));
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            result.setSample (ch, i, uniform (random));

    return result;
}

const Project projects[] {
    { "FourDefaultTaps", 4, false },
    { "SixteenRestoredTaps", 16, true },
    { "SixtyFourRestoredTaps", 64, true },
};

//==============================================================================
struct EchoCase
{
    Project project;
    float semitones;
    bool switchedMidPlay;
};

void PrintTo (const EchoCase& c, std::ostream* os)
{
    *os << c.project.name << (c.semitones == 0.0f ? " at 0" : " at +7") << (c.switchedMidPlay ? ", switched mid-play" : ", on before play");
}

class PitchEchoes : public ::testing::TestWithParam<EchoCase>
{
};
} // namespace

// Every tap's echo is where its delay and the latency put it, however the preparation thread
// and the message thread fare: at exactly 0 semitones to the bit what the tap gives without
// pitch, one latency later; at +7 with its energy in the tap's window.
TEST_P (PitchEchoes, EveryTapSoundsAtItsSampleWithoutTheMessageLoop)
{
    const auto& c = GetParam();
    const auto echoes = c.project.echoes();
    // Mid-play, pitch comes on after a second of silence; the impulse follows the crossfade.
    const auto switchAt = c.switchedMidPlay ? 94 * blockSize : 0;
    const auto impulseAt = switchAt + 4 * blockSize;
    const auto length = (impulseAt + echoes.back() + latency) / blockSize * blockSize + 8 * blockSize;
    const auto input = impulse (2, length, impulseAt);

    auto pitched = load (c.project, false);
    const auto out = renderOnAudioThread (**pitched, input, { c.semitones, switchAt });

    if (c.semitones == 0.0f)
    {
        auto unpitched = load (c.project, false);
        const auto reference = renderOnAudioThread (**unpitched, input, { 0.0f, -1 });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (out.getSample (ch, i), i >= latency ? reference.getSample (ch, i - latency) : 0.0f) << "channel " << ch << ", sample " << i;

        return;
    }

    // Unshifted, one tap's echo of the impulse carries about (1 / taps) of the dry energy per
    // channel at the default gain: each window must hold a good part of it.
    for (size_t k = 0; k < echoes.size(); ++k)
    {
        const auto centre = impulseAt + echoes[k] + latency;
        EXPECT_GT (energy (out, 0, centre - 2048, centre + 2048), 0.1) << "tap " << k << " at " << centre;
    }
}

INSTANTIATE_TEST_SUITE_P (Projects,
                          PitchEchoes,
                          ::testing::ValuesIn ([] {
                              std::vector<EchoCase> cases;
                              for (const auto& project : projects)
                                  for (const auto semitones : { 0.0f, 7.0f })
                                      for (const auto midPlay : { false, true })
                                          cases.push_back ({ project, semitones, midPlay });
                              return cases;
                          }()),
                          [] (const auto& info) {
                              const auto& c = info.param;
                              return std::string (c.project.name) + (c.semitones == 0.0f ? "AtZero" : "AtPlusSeven")
                                  + (c.switchedMidPlay ? "SwitchedMidPlay" : "OnBeforePlay");
                          });

//==============================================================================
namespace
{
struct OfflineCase
{
    Project project;
    float semitones;
    bool switchedMidPlay;
};

void PrintTo (const OfflineCase& c, std::ostream* os)
{
    *os << c.project.name << " at " << c.semitones << (c.switchedMidPlay ? ", switched mid-play" : ", on before play");
}

class OfflinePitch : public ::testing::TestWithParam<OfflineCase>
{
};
} // namespace

// Offline the render may wait for what pitch needs, so nothing of it depends on the preparation
// thread: the same project and input give the same output to the bit, in a new processor or
// in the same one prepared again, as a host bounces twice.
TEST_P (OfflinePitch, TwoRendersAreIdentical)
{
    const auto& c = GetParam();
    const auto length = 280 * blockSize;
    const auto input = noise (length, 5);
    const PitchSwitch pitch { c.semitones, c.switchedMidPlay ? 140 * blockSize : 0 };

    auto first = load (c.project, true);
    const auto one = renderOnAudioThread (**first, input, pitch);

    auto second = load (c.project, true);
    const auto two = renderOnAudioThread (**second, input, pitch);

    // As the host does for a second bounce: prepared again, then the same silence before the render.
    setGlobal (**first, PT::PitchEnabled, 0.0f);
    (*first)->prepareToPlay (sampleRate, blockSize);
    first->runSilence (16 * blockSize);
    const auto again = renderOnAudioThread (**first, input, pitch);

    ASSERT_GT (one.getMagnitude (0, length), 0.01f);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (one.getSample (ch, i), two.getSample (ch, i)) << "new processor: channel " << ch << ", sample " << i;
            ASSERT_EQ (one.getSample (ch, i), again.getSample (ch, i)) << "prepared again: channel " << ch << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Projects,
                          OfflinePitch,
                          ::testing::ValuesIn ([] {
                              std::vector<OfflineCase> cases;
                              for (const auto& project : { projects[0], projects[1] })
                                  for (const auto semitones : { 0.0f, 7.0f, -12.0f })
                                      for (const auto midPlay : { false, true })
                                          cases.push_back ({ project, semitones, midPlay });
                              return cases;
                          }()),
                          [] (const auto& info) {
                              const auto& c = info.param;
                              const auto pitchName = c.semitones == 0.0f ? "AtZero" : (c.semitones > 0.0f ? "AtPlusSeven" : "AtMinusTwelve");
                              return std::string (c.project.name) + pitchName + (c.switchedMidPlay ? "SwitchedMidPlay" : "OnBeforePlay");
                          });

// Offline a tap sounds shifted as soon as the shifter's latency allows, its echo in flight
// included: the shifted input catches up on what the taps will still read.
TEST (OfflinePitch, AnEchoInFlightWhenPitchComesOnSoundsShifted)
{
    auto host = load (projects[0], true);
    const auto length = 2 * samplesPerBar;
    juce::AudioBuffer<float> input (2, length);
    input.clear();

    // A 600 Hz tone from 0.5 to 1 s; pitch comes on at 1.2 s, while the taps at 0.5 and 1 s
    // still have its echo to play.
    const auto tone = sine (2, 24000, 600.0, sampleRate, 0.4f);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 24000, tone, ch, 0, 24000);

    const auto out = renderOnAudioThread (**host, input, { 7.0f, 112 * blockSize });

    // The second tap's echo, one second and one latency after the tone.
    EXPECT_NEAR (measureFrequency (out.getReadPointer (0), 72000 + latency + 2400, 96000 + latency - 2400, sampleRate), 600.0 * std::pow (2.0, 7.0 / 12.0), 3.0);
}

//==============================================================================
namespace
{
/** The largest difference between neighbouring samples of a channel over a range. */
float largestStep (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    float largest = 0.0f;

    for (int i = juce::jmax (1, start); i < end; ++i)
        largest = juce::jmax (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));

    return largest;
}
} // namespace

// A sine through the dry path and the default taps: switching pitch on and off mid-play moves
// both by the latency, and the taps to their new pitch, without a step larger than the sines
// themselves can make: every one of them at its largest slope at once.
TEST (PitchSwitching, OnAndOffMidPlayNeverClicks)
{
    for (const auto offline : { false, true })
    {
        for (const auto semitones : { 0.0f, 7.0f })
        {
            SCOPED_TRACE (testing::Message() << semitones << (offline ? " offline" : " in real time"));
            auto host = load (projects[0], offline);
            setGlobalReal (**host, PT::DryWet, 50.0f);

            constexpr float amplitude = 0.2f;
            const auto length = 4 * samplesPerBar;
            const auto input = sine (2, length, 440.0, sampleRate, amplitude);
            const auto onAt = 280 * blockSize;
            const auto offAt = 560 * blockSize;
            const auto out = renderOnAudioThread (**host, input, { semitones, onAt, offAt });

            // Half dry, half wet at equal power: the dry sine and four taps at unity gain.
            const auto highest = 440.0f * std::pow (2.0f, semitones / 12.0f);
            const auto slope = amplitude * std::sqrt (0.5f) * 5.0f * juce::MathConstants<float>::twoPi * highest / static_cast<float> (sampleRate);

            ASSERT_GT (largestStep (out, 0, onAt - 48000, onAt), 0.2f * slope) << "the taps sound";
            EXPECT_LT (largestStep (out, 0, onAt, onAt + 48000), 1.05f * slope) << "switched on";
            EXPECT_LT (largestStep (out, 0, offAt, offAt + 48000), 1.05f * slope) << "switched off";
        }
    }
}

//==============================================================================
// Rubber Band works from 8 to 192 kHz. Elsewhere the taps say so once and play their input one
// latency later, unshifted, so the dry path and the host stay aligned.
TEST (PitchSampleRates, OutsideWhatTheShifterSupportsTapsPlayUnshiftedAfterTheLatency)
{
    constexpr double highRate = 384000.0;
    auto log = std::make_unique<testing_support::CapturedLog>();
    HostedProcessor host (CS::stereo(), CS::stereo(), highRate, blockSize);
    host->prepareToPlay (highRate, blockSize);
    host->getDelayLineList().removeAllDelayLines();
    host->getDelayLineList().addDelayLineAtPosition (0.0);
    setGlobal (*host, PT::HiPassLowPassEnabled, 0.0f);
    setGlobalReal (*host, PT::DryWet, 100.0f);
    setGlobalReal (*host, PT::Pitch, 7.0f);
    setGlobal (*host, PT::PitchEnabled, 1.0f);

    const auto highLatency = 38400;
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return host->getLatencySamples() == highLatency; }));

    const auto out = host.run (impulse (2, 40 * blockSize, 100));
    const auto lines = log->lines();
    log.reset();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (ch, i), i == 100 + highLatency ? 1.0f : 0.0f, 1.0e-6f) << "sample " << i;

    const auto mentions = std::count_if (lines.begin(), lines.end(), [] (const auto& line) { return line.text.find ("not at 384000 Hz") != std::string::npos; });
    EXPECT_EQ (mentions, 1);
}
