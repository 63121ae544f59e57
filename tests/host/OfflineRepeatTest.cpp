// An offline render depends on its input, its state and the host's parameter changes alone: the
// same command line twice gives the same file to the bit, whenever the host sets a parameter
// (before the render or between blocks, in a gesture or not), from a restored state or a fresh
// one. Each render is a host process of its own, through the VST3 module.

#include "HostProcess.h"

#include <model/MainParameter.h>
#include <model/ParameterTypes.h>
#include <model/TypedParameter.h>
#include <processor/MainPluginProcessor.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace host_testing;

namespace
{
using PT = flat::ParameterType;

constexpr double renderSeconds = 2.0;

/** A processor as a host prepares it, stereo at 48 kHz, once its default taps have arrived. */
std::unique_ptr<MainPluginProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<MainPluginProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    if (! processor->setBusesLayout (layout))
        throw std::runtime_error ("stereo refused");

    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    // The default taps arrive from the message thread; whatever replaces them must come later.
    if (! testing_support::pumpMessagesUntil ([&] { return processor->getDelayLineList().getNumDelayLines() == 4; }))
        throw std::runtime_error ("the default taps did not arrive");

    return processor;
}

constexpr int numTaps = 16;

double tapPosition (int i) { return 0.25 * (i + 1); }
float tapSemitones (int i) { return static_cast<float> (i - 8); }

/**
    Sixteen taps a quarter of a bar apart, the last at four bars, pitched a semitone apart from
    8 below the global pitch to 7 above it, each with its low-pass down at 3 kHz so that the
    filters act. Pitch Enabled is off and the filters on: a project saved before pitch was
    switched on.
*/
juce::MemoryBlock makeSixteenTapState()
{
    auto processor = makePreparedProcessor();
    auto& list = processor->getDelayLineList();
    list.removeAllDelayLines();

    for (int i = 0; i < numTaps; ++i)
    {
        auto tap = std::make_unique<DelayLine> (processor->getParameters(), tapPosition (i));
        tap->setNormalisedValue (PT::Pitch, getParameterRange (PT::Pitch).convertTo0to1 (tapSemitones (i)));
        tap->setNormalisedValue (PT::LowPass, getParameterRange (PT::LowPass).convertTo0to1 (3000.0f));
        list.addDelayLine (std::move (tap));
    }

    findParameterOfType<MainParameter> (processor->getParameters(), PT::HiPassLowPassEnabled)->setValueNotifyingHost (1.0f);
    findParameterOfType<MainParameter> (processor->getParameters(), PT::PitchEnabled)->setValueNotifyingHost (0.0f);
    processor->releaseResources();

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

/** Where two renders part: nothing when they are the same to the bit. */
struct Difference
{
    int numSamples = 0; // over all channels
    int firstSample = -1;
    int firstChannel = -1;
    float largest = 0.0f;
};

Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Difference d;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto x = a.getSample (ch, i);
            const auto y = b.getSample (ch, i);

            if (std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y))
                continue;

            ++d.numSamples;
            d.largest = std::max (d.largest, std::abs (x - y));

            if (d.firstSample < 0 || i < d.firstSample)
            {
                d.firstSample = i;
                d.firstChannel = ch;
            }
        }
    }

    return d;
}

std::string describe (const Difference& d, const WavFile& wav)
{
    const auto peak = wav.audio.getMagnitude (0, wav.audio.getNumSamples());
    const auto total = wav.audio.getNumChannels() * wav.audio.getNumSamples();

    return (juce::String (d.numSamples) + " of " + juce::String (total) + " samples differ, from "
            + juce::String (d.firstSample / wav.sampleRate, 4) + " s (sample " + juce::String (d.firstSample) + ", channel "
            + juce::String (d.firstChannel) + ") on; the largest difference is " + juce::String (d.largest, 6) + ", "
            + juce::String (juce::Decibels::gainToDecibels (d.largest) - juce::Decibels::gainToDecibels (peak), 1)
            + " dB against the render's peak of " + juce::String (peak, 4))
        .toStdString();
}

enum class Start
{
    sixteenTaps, // the state above, restored with --state
    fresh // the plug-in's default state
};

struct RepeatCase
{
    const char* description;
    Start start;
    double sampleRate;
    juce::StringArray options;
};

// Pitch 0.5 is 0 semitones, the global default. The sixteen taps' pitches cost the most to
// render, so the rates above 48 kHz run the fresh state's four.
const RepeatCase repeatCases[] {
    // Pitch stays off: what the rest of the engine already gives.
    { "sixteen taps, pitch off", Start::sixteenTaps, 48000.0, {} },
    { "sixteen taps, pitch off, dry/wet ramp", Start::sixteenTaps, 48000.0, { "--automate", "DryWet=0:1@0.25:1.5" } },
    { "sixteen taps, pitch off, dry/wet ramp in a gesture, blocks of 333, 44.1 kHz", Start::sixteenTaps, 44100.0, { "--automate", "DryWet=0:1@0.25:1.5", "--gesture", "--block", "333" } },
    { "fresh, dry/wet ramp", Start::fresh, 48000.0, { "--automate", "DryWet=0:1@0.25:1.5" } },

    // Pitch switched on and moved before the render.
    { "sixteen taps, pitch on and +7 before", Start::sixteenTaps, 48000.0, { "--set", "PitchEnabled=1", "--set", "Pitch=text:7" } },
    { "sixteen taps, pitch on and +7 before, 44.1 kHz", Start::sixteenTaps, 44100.0, { "--set", "PitchEnabled=1", "--set", "Pitch=text:7" } },
    { "fresh, pitch on and +7 before", Start::fresh, 48000.0, { "--set", "PitchEnabled=1", "--set", "Pitch=text:7" } },
    { "fresh, pitch on and +7 before, 96 kHz", Start::fresh, 96000.0, { "--set", "PitchEnabled=1", "--set", "Pitch=text:7" } },

    // Pitch moved between blocks, as automation; steps at 0 leave the plug-in no time between
    // the change and the first block.
    { "sixteen taps, pitch on and +7 at the first block", Start::sixteenTaps, 48000.0, { "--automate", "PitchEnabled=0:1@0:0", "--automate", "Pitch=0.5:text:7@0:0" } },
    { "sixteen taps, pitch on before, ramp from 0 to +7", Start::sixteenTaps, 48000.0, { "--set", "PitchEnabled=1", "--automate", "Pitch=0.5:text:7@0.25:1.5" } },
    { "sixteen taps, pitch on before, ramp from 0 to +7 in a gesture", Start::sixteenTaps, 48000.0, { "--set", "PitchEnabled=1", "--automate", "Pitch=0.5:text:7@0.25:1.5", "--gesture" } },
    { "sixteen taps, +7 before, pitch switched on at 0.75 s, 44.1 kHz", Start::sixteenTaps, 44100.0, { "--set", "Pitch=text:7", "--automate", "PitchEnabled=0:1@0.75:0.75" } },
    { "sixteen taps, +7 before, pitch switched on at 0.75 s in a gesture", Start::sixteenTaps, 48000.0, { "--set", "Pitch=text:7", "--automate", "PitchEnabled=0:1@0.75:0.75", "--gesture" } },
    { "fresh, +7 before, pitch switched on at 0.75 s", Start::fresh, 48000.0, { "--set", "Pitch=text:7", "--automate", "PitchEnabled=0:1@0.75:0.75" } },
    { "fresh, pitch on before, ramp from -5 to +7 in a gesture, 44.1 kHz", Start::fresh, 44100.0, { "--set", "PitchEnabled=1", "--automate", "Pitch=text:-5:text:7@0.25:1.5", "--gesture" } },
    { "fresh, pitch switched on at 0.25 s and ramped from 0 to +7 in a gesture, 96 kHz", Start::fresh, 96000.0, { "--automate", "PitchEnabled=0:1@0.25:0.25", "--automate", "Pitch=0.5:text:7@0.25:1.5", "--gesture" } },
};

void PrintTo (const RepeatCase& c, std::ostream* os)
{
    *os << c.description;
}

class HostOfflineRepeat : public testing::TestWithParam<RepeatCase>
{
};

juce::StringArray renderArguments (const ScratchFolder& scratch, double sampleRate, const juce::String& output)
{
    return { "render", "--plugin", getPluginBundle().getFullPathName(), "--generate", "demo", "--seconds", juce::String (renderSeconds), "--sample-rate", juce::String (sampleRate), "--output", scratch.path (output) };
}
} // namespace

TEST_P (HostOfflineRepeat, TwoRendersAreTheSameToTheBit)
{
    const auto& c = GetParam();
    const ScratchFolder scratch;
    juce::StringArray options (c.options);

    if (c.start == Start::sixteenTaps)
    {
        const auto state = makeSixteenTapState();
        ASSERT_TRUE (scratch.file ("sixteen-taps.bin").replaceWithData (state.getData(), state.getSize()));
        options.addArray ({ "--state", scratch.path ("sixteen-taps.bin") });
    }

    for (const auto* name : { "first.wav", "second.wav" })
    {
        auto arguments = renderArguments (scratch, c.sampleRate, name);
        arguments.addArray (options);
        const auto run = runHost (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.err;
    }

    const auto first = readWav (scratch.file ("first.wav"));
    const auto second = readWav (scratch.file ("second.wav"));
    const auto numSamples = static_cast<int> (std::llround (renderSeconds * c.sampleRate));

    ASSERT_EQ (first.audio.getNumSamples(), numSamples);
    ASSERT_EQ (second.audio.getNumSamples(), numSamples);
    ASSERT_EQ (first.audio.getNumChannels(), second.audio.getNumChannels());
    EXPECT_GT (first.audio.getMagnitude (0, numSamples), 0.05f) << "a silent render proves nothing";

    const auto difference = compare (first.audio, second.audio);
    EXPECT_EQ (difference.numSamples, 0) << describe (difference, first);
    EXPECT_TRUE (scratch.file ("first.wav").hasIdenticalContentTo (scratch.file ("second.wav")));
}

INSTANTIATE_TEST_SUITE_P (Cases, HostOfflineRepeat, testing::ValuesIn (repeatCases), [] (const testing::TestParamInfo<RepeatCase>& info) { return "case" + std::to_string (info.index); });

TEST (HostAutomation, ReachesThePluginAtTheFirstBlockOfTheRamp)
{
    // Dry only, then a ramp to wet only from 0.5 s to 1.5 s. The host sets values before blocks,
    // so the render with the ramp follows the one without to the bit up to the first block that
    // starts in the ramp and parts from it there, not a block sooner or later.
    const ScratchFolder scratch;
    constexpr int blockSize = 512;
    constexpr int firstBlockInRamp = (24000 + blockSize - 1) / blockSize * blockSize; // 24064
    constexpr int firstBlockAfterIt = (72000 + blockSize - 1) / blockSize * blockSize; // 72192

    auto still = renderArguments (scratch, 48000.0, "still.wav");
    still.addArray ({ "--set", "DryWet=0" });
    auto ramped = renderArguments (scratch, 48000.0, "ramped.wav");
    ramped.addArray ({ "--set", "DryWet=0", "--automate", "DryWet=0:1@0.5:1.5", "--json" });

    const auto stillRun = runHost (still);
    ASSERT_EQ (stillRun.exitCode, 0) << stillRun.err;
    const auto rampedRun = runHost (ramped);
    ASSERT_EQ (rampedRun.exitCode, 0) << rampedRun.err;

    // One value before each block from the first in the ramp to the first at or after its end.
    EXPECT_EQ (static_cast<int> (parseReport (rampedRun)["automationChanges"]), (firstBlockAfterIt - firstBlockInRamp) / blockSize + 1);

    const auto a = readWav (scratch.file ("still.wav"));
    const auto b = readWav (scratch.file ("ramped.wav"));
    ASSERT_EQ (a.audio.getNumSamples(), 96000);
    ASSERT_EQ (b.audio.getNumSamples(), 96000);

    const auto difference = compare (a.audio, b.audio);
    ASSERT_GT (difference.numSamples, 0) << "the automation never reached the plug-in";
    EXPECT_GE (difference.firstSample, firstBlockInRamp) << describe (difference, a);
    EXPECT_LT (difference.firstSample, firstBlockInRamp + blockSize) << describe (difference, a);

    // Wet only after the ramp: the dry input, all that the still render holds, is gone from it.
    const auto tailLength = 96000 - firstBlockAfterIt;
    juce::AudioBuffer<float> tail (2, tailLength);

    for (int ch = 0; ch < 2; ++ch)
    {
        tail.copyFrom (ch, 0, b.audio, ch, firstBlockAfterIt, tailLength);
        tail.addFrom (ch, 0, a.audio, ch, firstBlockAfterIt, tailLength, -1.0f);
    }

    EXPECT_GT (tail.getMagnitude (0, tailLength), 0.05f);
}

TEST (HostOfflineRepeatState, TheModuleKeepsTheSixteenTaps)
{
    // The renders above would prove little through a state the module had fallen back from:
    // what it saves after loading it gives the sixteen pitched taps back.
    const ScratchFolder scratch;
    const auto state = makeSixteenTapState();
    ASSERT_TRUE (scratch.file ("sixteen-taps.bin").replaceWithData (state.getData(), state.getSize()));

    const auto run = runHost ({ "load-state", "--plugin", getPluginBundle().getFullPathName(), "--state", scratch.path ("sixteen-taps.bin"), "--output", scratch.path ("again.bin") });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    juce::MemoryBlock again;
    ASSERT_TRUE (scratch.file ("again.bin").loadFileAsData (again));

    auto processor = makePreparedProcessor();
    processor->setStateInformation (again.getData(), static_cast<int> (again.getSize()));
    auto& list = processor->getDelayLineList();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return list.getNumDelayLines() == numTaps; }));

    struct Collector : DelayLineList::Subscriber
    {
        std::vector<const DelayLine*> taps;
        void onDelayLineUpdated (int, const DelayLine* line) override { taps.push_back (line); }
    } collector;

    collector.subscribe (list);
    ASSERT_EQ (collector.taps.size(), static_cast<size_t> (numTaps));
    std::sort (collector.taps.begin(), collector.taps.end(), [] (auto* a, auto* b) { return a->getPosition() < b->getPosition(); });

    for (int i = 0; i < numTaps; ++i)
    {
        EXPECT_DOUBLE_EQ (collector.taps[static_cast<size_t> (i)]->getPosition(), tapPosition (i)) << "tap " << i;
        EXPECT_NEAR (collector.taps[static_cast<size_t> (i)]->getRealValue (PT::Pitch), tapSemitones (i), 0.005f) << "tap " << i;
    }

    EXPECT_EQ (findParameterOfType<MainParameter> (processor->getParameters(), PT::PitchEnabled)->getValue(), 0.0f);
    EXPECT_EQ (findParameterOfType<MainParameter> (processor->getParameters(), PT::HiPassLowPassEnabled)->getValue(), 1.0f);
}
