#include "HostProcess.h"

#include <gtest/gtest.h>

#include <set>

using namespace host_testing;

namespace
{
struct ImpulseCase
{
    const char* description;
    const char* layout;
    juce::StringArray options;
    int outputChannels;
    std::set<int> channelsWithTheImpulse;
};

// With dry/wet at 0 the wet path is weighted 0 whatever the taps do, so the output is the dry
// path alone: the input, delayed by the latency the plug-in reports, not a sample off and not
// scaled. Bypassed, the same. A mono input is widened onto both sides of a stereo output only.
const ImpulseCase impulseCases[] {
    { "stereo, dry only", "stereo:stereo", { "--set", "DryWet=0" }, 2, { 0, 1 } },
    { "mono widened to stereo, dry set as text", "mono:stereo", { "--set", "DryWet=text:0" }, 2, { 0, 1 } },
    { "mono bypassed", "mono:stereo", { "--bypass" }, 2, { 0, 1 } },
    { "no play head", "stereo:stereo", { "--no-playhead", "--set", "Dry-Wet=0" }, 2, { 0, 1 } },
    { "pitch on, so latency once taps exist", "stereo:stereo", { "--set", "PitchEnabled=1", "--set", "DryWet=0" }, 2, { 0, 1 } },
    { "mono into 5.1", "mono:5.1", { "--set", "DryWet=0" }, 6, { 0 } },
};

void PrintTo (const ImpulseCase& c, std::ostream* os)
{
    *os << c.description;
}

class HostRenderImpulse : public testing::TestWithParam<ImpulseCase>
{
};
} // namespace

TEST_P (HostRenderImpulse, ComesOutDelayedByTheReportedLatency)
{
    const auto& c = GetParam();
    const ScratchFolder scratch;

    // The pre-roll lets the settings reach the audio path before the impulse does.
    juce::StringArray arguments { "render", "--plugin", getPluginBundle().getFullPathName(), "--generate", "impulse", "--seconds", "0.25", "--preroll", "0.1", "--layout", c.layout, "--output", scratch.path ("out.wav"), "--json" };
    arguments.addArray (c.options);

    const auto run = runHost (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto report = parseReport (run);
    const auto latency = static_cast<int> (report["latencySamples"]);
    const auto wav = readWav (scratch.file ("out.wav"));

    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.bitsPerSample, 32u);
    EXPECT_TRUE (wav.isFloat);
    ASSERT_EQ (wav.audio.getNumChannels(), c.outputChannels);
    ASSERT_EQ (wav.audio.getNumSamples(), 12000);
    ASSERT_GE (latency, 0);
    ASSERT_LT (latency, wav.audio.getNumSamples());

    for (int ch = 0; ch < wav.audio.getNumChannels(); ++ch)
    {
        for (int i = 0; i < wav.audio.getNumSamples(); ++i)
        {
            const auto expected = (i == latency && c.channelsWithTheImpulse.count (ch) != 0) ? 1.0f : 0.0f;
            ASSERT_EQ (wav.audio.getSample (ch, i), expected) << "channel " << ch << ", sample " << i << ", latency " << latency;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, HostRenderImpulse, testing::ValuesIn (impulseCases), [] (const testing::TestParamInfo<ImpulseCase>& info) { return "case" + std::to_string (info.index); });

TEST (HostRender, RendersTheDemoAtTheChosenTempoIntoTheOutputLayout)
{
    const ScratchFolder scratch;
    const auto run = runHost ({ "render", "--plugin", getPluginBundle().getFullPathName(), "--generate", "demo", "--seconds", "2", "--layout", "stereo:7.1.4", "--bpm", "90", "--time-signature", "3/4", "--sample-rate", "44100", "--block", "333", "--output", scratch.path ("demo.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // What it did and where the file is, in words.
    EXPECT_TRUE (run.out.contains ("Ormelt Delay")) << run.out;
    EXPECT_TRUE (run.out.contains ("stereo:7.1.4")) << run.out;
    EXPECT_TRUE (run.out.contains ("90 bpm in 3/4")) << run.out;
    EXPECT_TRUE (run.out.contains ("44100 Hz")) << run.out;
    EXPECT_TRUE (run.out.contains ("latency")) << run.out;
    EXPECT_TRUE (run.out.contains (scratch.path ("demo.wav"))) << run.out;

    const auto wav = readWav (scratch.file ("demo.wav"));
    EXPECT_EQ (wav.sampleRate, 44100.0);
    ASSERT_EQ (wav.audio.getNumChannels(), 12);
    ASSERT_EQ (wav.audio.getNumSamples(), 88200);

    // The default state mixes the dry path in: the clicks and the chord are heard.
    EXPECT_GT (wav.audio.getMagnitude (0, 0, 44100), 0.1f);
    EXPECT_GT (wav.audio.getMagnitude (1, 44100, 22050), 0.1f);
}

TEST (HostRender, TheReadmesDemoStaysBelowFullScaleAndThePluginPrintsNothing)
{
    // The arguments of scripts/render-demo.sh.
    const ScratchFolder scratch;
    const auto run = runHost ({ "render", "--plugin", getPluginBundle().getFullPathName(), "--generate", "demo", "--seconds", "4", "--sample-rate", "48000", "--block", "512", "--layout", "stereo:stereo", "--bpm", "120", "--time-signature", "4/4", "--output", scratch.path ("demo.wav"), "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto report = parseReport (run);
    const auto peak = static_cast<double> (report["peak"]);
    EXPECT_LT (peak, 1.0);
    EXPECT_GT (peak, 0.5) << "still a demo worth listening to";

    const auto wav = readWav (scratch.file ("demo.wav"));
    EXPECT_LT (wav.audio.getMagnitude (0, wav.audio.getNumSamples()), 1.0f);

    // The host shows the plug-in's output on its standard error: loading, rendering and
    // unloading it printed nothing there (the banner and info lines are in the log file).
    EXPECT_FALSE (run.err.contains ("Starting new log")) << run.err;
    EXPECT_FALSE (run.err.contains ("[I]")) << run.err;
}
