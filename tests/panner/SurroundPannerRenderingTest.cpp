/*
 * Checks which level each output channel settles at for a given pair of layouts and settings, and
 * which pairs the panner accepts at all. A table of cases feeds one parameterised test, which
 * plays constant input until the ramps are over and then compares the last block with the expected
 * levels. Those levels are listed by channel index, so a separate test fixes JUCE's channel order
 * on which they depend. The remaining tests cover a failed prepare and the LFE output before a
 * gain has been set.
 */
#include "PannerRig.h"

#include <gtest/gtest.h>

using namespace panner_test;
using Set = juce::AudioChannelSet;

namespace
{
constexpr float tolerance = 1.0e-4f;

// inputLevels needs a value for each input channel and expected exactly one for each output
// channel.
struct RenderCase
{
    const char* name;
    Set input;
    Set output;
    Settings settings;
    std::vector<float> inputLevels;
    std::vector<float> expected; // one steady-state level per output channel, in JUCE's order
};

Set mono() { return Set::mono(); }
Set stereo() { return Set::stereo(); }
Set s51() { return Set::create5point1(); }
// Front/rear has three places here: -1 is rear, 0 side and 1 front. Between two places one stays
// at full gain while the other fades, so -0.75 gives rear 1 and side 0.5, -0.25 gives side 1 and
// rear 0.5, and 0.5 gives front and side both 1. In 5.1 the same setting runs straight from the
// surrounds to the fronts.
Set s712() { return Set::create7point1point2(); }
// The top channels are split into front and rear as well, and follow the same front/rear setting:
// with 0.5 and everything at the top, the front tops are at 1 and the rear tops at 0.5. At 0 all
// four sound.
Set s714() { return Set::create7point1point4(); }

// A pan can still be passed, which lets a case show that it has no effect while the switch is off.
Settings disabled (float p = 0.0f)
{
    auto s = pan (p);
    s.enabled = false;
    return s;
}

// The centre channel receives the sum of both panned front sides, so mono reaches 1 + 1 = 2 and
// the stereo levels 1 + 0.25 = 1.25. The center setting fades between the fronts and that sum: at
// 0.25 the fronts stay at 1 and the centre is half open, 0.5 + 0.5 = 1; at 0.75 the fronts drop to
// 0.5 and the centre is at 2. LFE is fed from the inputs themselves, so mono at 0.5 gives 0.5 and
// not 1. Case names become test names and must be unique.
std::vector<RenderCase> renderCases()
{
    // Stereo inputs use xL = 1 and xR = 0.25 so that the two sides can be told apart.
    return {
        // 5.1: L R C LFE Ls Rs; 7.1.2: L R C LFE Lss Rss Lrs Rrs Tsl Tsr;
        // 7.1.4: L R C LFE Lss Rss Tfl Tfr Trl Trr Lrs Rrs.
        { "MonoToMono_PanIgnored", mono(), mono(), pan (1.0f), { 1.0f }, { 1.0f } },
        { "MonoToStereo_PanLeft", mono(), stereo(), pan (-1.0f), { 1.0f }, { 1.0f, 0.0f } },
        { "MonoToStereo_PanCentre", mono(), stereo(), pan (0.0f), { 1.0f }, { 1.0f, 1.0f } },
        { "MonoToStereo_PanRight", mono(), stereo(), pan (1.0f), { 1.0f }, { 0.0f, 1.0f } },
        { "MonoToStereo_PanHalfLeft", mono(), stereo(), pan (-0.5f), { 1.0f }, { 1.0f, 0.5f } },
        { "StereoToStereo_BalanceRight", stereo(), stereo(), pan (0.5f), { 1.0f, 0.25f }, { 0.5f, 0.25f } },
        { "StereoToStereo_BalanceLeft", stereo(), stereo(), pan (-0.5f), { 1.0f, 0.25f }, { 1.0f, 0.125f } },
        { "StereoToStereo_Centre", stereo(), stereo(), pan (0.0f), { 1.0f, 0.25f }, { 1.0f, 0.25f } },

        { "MonoTo51_Defaults", mono(), s51(), place (0, 0), { 1.0f }, { 1, 1, 0, 0, 1, 1 } },
        { "MonoTo51_CentreFull", mono(), s51(), place (0, 0, 1.0f), { 1.0f }, { 0, 0, 2, 0, 1, 1 } },
        { "MonoTo51_CentreHalf", mono(), s51(), place (0, 0, 0.5f), { 1.0f }, { 1, 1, 2, 0, 1, 1 } },
        { "MonoTo51_CentreQuarter", mono(), s51(), place (0, 0, 0.25f), { 1.0f }, { 1, 1, 1, 0, 1, 1 } },
        { "MonoTo51_CentreThreeQuarters", mono(), s51(), place (0, 0, 0.75f), { 1.0f }, { 0.5f, 0.5f, 2, 0, 1, 1 } },
        { "MonoTo51_FrontOnly", mono(), s51(), place (1.0f, 0), { 1.0f }, { 1, 1, 0, 0, 0, 0 } },
        { "MonoTo51_RearOnly", mono(), s51(), place (-1.0f, 0), { 1.0f }, { 0, 0, 0, 0, 1, 1 } },
        { "MonoTo51_HalfRear", mono(), s51(), place (-0.5f, 0), { 1.0f }, { 0.5f, 0.5f, 0, 0, 1, 1 } },
        { "MonoTo51_PanLeft", mono(), s51(), pan (-1.0f), { 1.0f }, { 1, 0, 0, 0, 1, 0 } },
        { "MonoTo51_Lfe", mono(), s51(), place (0, 0, 0, 0.5f), { 1.0f }, { 1, 1, 0, 0.5f, 1, 1 } },
        { "StereoTo51_LfeSumsWithoutHalving", stereo(), s51(), place (0, 0, 0, 1.0f), { 1.0f, 0.25f }, { 1, 0.25f, 0, 1.25f, 1, 0.25f } },
        { "StereoTo51_CentreFull", stereo(), s51(), place (1.0f, 0, 1.0f), { 1.0f, 0.25f }, { 0, 0, 1.25f, 0, 0, 0 } },

        { "MonoTo712_SideAndTop", mono(), s712(), place (0, 0), { 1.0f }, { 0, 0, 0, 0, 1, 1, 0, 0, 1, 1 } },
        { "MonoTo712_TopOnly", mono(), s712(), place (0, 1.0f), { 1.0f }, { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1 } },
        { "MonoTo712_BottomRear", mono(), s712(), place (-1.0f, -1.0f), { 1.0f }, { 0, 0, 0, 0, 0, 0, 1, 1, 0, 0 } },
        { "MonoTo712_BottomFront", mono(), s712(), place (1.0f, -1.0f), { 1.0f }, { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "MonoTo712_FrontAndTop", mono(), s712(), place (1.0f, 0), { 1.0f }, { 1, 1, 0, 0, 0, 0, 0, 0, 1, 1 } },
        { "MonoTo712_RearWithHalfSide", mono(), s712(), place (-0.75f, -1.0f), { 1.0f }, { 0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 0, 0 } },
        { "MonoTo712_SideWithHalfRear", mono(), s712(), place (-0.25f, -1.0f), { 1.0f }, { 0, 0, 0, 0, 1, 1, 0.5f, 0.5f, 0, 0 } },
        { "MonoTo712_FrontAndSide", mono(), s712(), place (0.5f, -1.0f), { 1.0f }, { 1, 1, 0, 0, 1, 1, 0, 0, 0, 0 } },
        { "MonoTo712_HalfTop", mono(), s712(), place (0, 0.5f), { 1.0f }, { 0, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 1 } },
        { "MonoTo712_TopWithLfe", mono(), s712(), place (0, 1.0f, 0, 1.0f), { 1.0f }, { 0, 0, 0, 1, 0, 0, 0, 0, 1, 1 } },
        { "StereoTo712_PanLeftFront", stereo(), s712(), [] { auto s = place (1.0f, -1.0f); s.pan = -1.0f; return s; }(), { 1.0f, 0.25f }, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },

        { "MonoTo714_RearAndTopRear", mono(), s714(), place (-1.0f, 0), { 1.0f }, { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1 } },
        { "MonoTo714_FrontAndTopFront", mono(), s714(), place (1.0f, 0), { 1.0f }, { 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0 } },
        { "MonoTo714_SideAndAllTop", mono(), s714(), place (0, 0), { 1.0f }, { 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0 } },
        { "MonoTo714_TopOnly", mono(), s714(), place (0, 1.0f), { 1.0f }, { 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0 } },
        { "MonoTo714_TopFrontOnly", mono(), s714(), place (1.0f, 1.0f), { 1.0f }, { 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0 } },
        { "MonoTo714_BottomRearOnly", mono(), s714(), place (-1.0f, -1.0f), { 1.0f }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1 } },
        { "MonoTo714_HalfFrontTop", mono(), s714(), place (0.5f, 1.0f), { 1.0f }, { 0, 0, 0, 0, 0, 0, 1, 1, 0.5f, 0.5f, 0, 0 } },
        { "StereoTo714_CentreAndLfeOverwriteTheTopParts", stereo(), s714(), place (1.0f, 0, 1.0f, 1.0f), { 1.0f, 0.25f }, { 0, 0, 1.25f, 1.25f, 0, 0, 1, 0.25f, 0, 0, 0, 0 } },

        { "Passthrough51_IgnoresSettings", s51(), s51(), [] { auto s = place (-1.0f, 1.0f, 1.0f, 1.0f); s.pan = 1.0f; return s; }(), { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f }, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f } },
        { "Passthrough714_IgnoresSettings", s714(), s714(), [] { auto s = place (1.0f, -1.0f, 0.5f, 0.0f); s.pan = -1.0f; return s; }(), { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },

        // With the pan switch off the input channels are copied unpanned...
        { "Disabled_StereoToStereo_NoBalance", stereo(), stereo(), disabled (-1.0f), { 1.0f, 0.25f }, { 1.0f, 0.25f } },
        { "Disabled_MonoTo714_LeftOnly", mono(), s714(), disabled(), { 1.0f }, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Disabled_StereoTo51_FrontPair", stereo(), s51(), disabled(), { 1.0f, 0.25f }, { 1, 0.25f, 0, 0, 0, 0 } },
        // ...except that mono on stereo sounds on both sides, like the dry path.
        { "Disabled_MonoToStereo_BothSides", mono(), stereo(), disabled (-1.0f), { 1.0f }, { 1.0f, 1.0f } },
        { "Disabled_NoImplementation_CopiesLeft", stereo(), mono(), disabled(), { 1.0f, 0.25f }, { 1.0f } },
        { "Enabled_NoImplementation_Silent", stereo(), mono(), pan (0.0f), { 1.0f, 0.25f }, { 0.0f } },
    };
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RenderCase. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo (const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class SurroundPannerRendering : public ::testing::TestWithParam<RenderCase>
{
};

// GoogleTest accepts only letters, digits and underscores here, which limits what RenderCase::name
// may contain.
std::string caseName (const ::testing::TestParamInfo<RenderCase>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (SurroundPannerRendering, SteadyStateGains)
{
    const auto& c = GetParam();
    PannerRig rig (c.input, c.output);
    // Guards the indexing of expected below: a row of the wrong length stops the case instead of
    // reading past the vector.
    ASSERT_EQ (c.expected.size(), static_cast<size_t> (c.output.size()));

    // Start from stale data, as a tap's buffer would hold, so every output channel must be written.
    for (int channel = 0; channel < rig.output.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (rig.output.getWritePointer (channel), 7.0f, rig.output.getNumSamples());

    rig.setInputLevels (c.inputLevels);
    // Each settled block covers the whole buffer, so what remains afterwards is the output of the
    // last block alone.
    rig.settle (c.settings);

    for (int channel = 0; channel < rig.output.getNumChannels(); ++channel)
    {
        // Checking the lowest and highest sample covers the whole block: a gain that still moves,
        // or a leftover 7, pushes one of them out of tolerance.
        const auto range = juce::FloatVectorOperations::findMinAndMax (rig.output.getReadPointer (channel), rig.output.getNumSamples());
        const auto expected = c.expected[static_cast<size_t> (channel)];
        EXPECT_NEAR (range.getStart(), expected, tolerance) << "channel " << channel;
        EXPECT_NEAR (range.getEnd(), expected, tolerance) << "channel " << channel;
    }
}

// The generator turns each row into its own test, with a name such as
// Layouts/SurroundPannerRendering.SteadyStateGains/MonoToStereo_PanLeft, so a single case can be
// run with a filter.
INSTANTIATE_TEST_SUITE_P (Layouts, SurroundPannerRendering, ::testing::ValuesIn (renderCases()), caseName);

TEST (SurroundPannerPrepare, RefusesLayoutsWithoutAnImplementation)
{
    struct Row
    {
        Set input;
        Set output;
        bool accepted;
    };

    // Equal layouts are accepted even where nothing can be panned into them: quadraphonic to
    // quadraphonic passes, mono to quadraphonic does not. Reducing the channel count is refused,
    // as in stereo to mono.
    const Row rows[] = {
        { mono(), mono(), true },
        { mono(), stereo(), true },
        { stereo(), stereo(), true },
        { mono(), s51(), true },
        { stereo(), s712(), true },
        { stereo(), s714(), true },
        { s51(), s51(), true },
        { Set::quadraphonic(), Set::quadraphonic(), true },
        { stereo(), mono(), false },
        { s714(), s51(), false },
        { mono(), Set::quadraphonic(), false },
        { mono(), Set::create7point1(), false },
    };

    for (const auto& row : rows)
    {
        PannerRig rig (row.input, row.output);
        // The return value of prepare and hasImplementation must agree, because callers may
        // consult either.
        EXPECT_EQ (rig.prepared, row.accepted) << row.input.getDescription() << " => " << row.output.getDescription();
        EXPECT_EQ (rig.panner.hasImplementation(), row.accepted);
    }
}

TEST (SurroundPannerPrepare, AFailedPrepareDropsThePreviousImplementation)
{
    kdsp::SurroundPanner panner;
    const auto spec = juce::dsp::ProcessSpec { sampleRate, blockSize, 6 };
    // This has to succeed first, or there would be no earlier implementation for the second
    // prepare to drop. Keeping the old one would leave a 5.1 panner in place behind buffers with a
    // single channel.
    ASSERT_TRUE (panner.prepare (spec, { mono(), s51() }));
    EXPECT_FALSE (panner.prepare ({ sampleRate, blockSize, 1 }, { stereo(), mono() }));
    EXPECT_FALSE (panner.hasImplementation());
}

TEST (SurroundPannerLayouts, OutputChannelOrderIsJucesOrder)
{
    using CT = Set::ChannelType;
    // The position of the rear surrounds differs between the two larger layouts: they come before
    // the tops in 7.1.2, at 6 and 7, but after them in 7.1.4, at 10 and 11. Expected levels cannot
    // simply be extended from one to the other.
    const std::pair<Set, std::vector<CT>> layouts[] = {
        { s51(), { CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurround, CT::rightSurround } },
        { s712(), { CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurroundSide, CT::rightSurroundSide, CT::leftSurroundRear, CT::rightSurroundRear, CT::topSideLeft, CT::topSideRight } },
        { s714(), { CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurroundSide, CT::rightSurroundSide, CT::topFrontLeft, CT::topFrontRight, CT::topRearLeft, CT::topRearRight, CT::leftSurroundRear, CT::rightSurroundRear } },
    };

    for (const auto& [layout, order] : layouts)
    {
        // Must hold before the loop, which uses the layout's size to index order.
        ASSERT_EQ (static_cast<size_t> (layout.size()), order.size());

        for (int index = 0; index < layout.size(); ++index)
            EXPECT_EQ (layout.getTypeOfChannel (index), order[static_cast<size_t> (index)])
                << layout.getDescription() << " channel " << index;
    }
}

TEST (SurroundPannerLfe, SilentUntilTheFirstGainArrives)
{
    PannerRig rig (stereo(), s51());
    rig.setInputLevels ({ 1.0f, 0.25f });
    auto in = juce::dsp::AudioBlock<float> (rig.input);
    auto out = juce::dsp::AudioBlock<float> (rig.output);
    // process is called directly because processBlock would first apply settings, including an LFE
    // gain of 0, and so hide the initial state. The nonzero input matters too: with silence at the
    // input, any initial gain would pass.
    rig.panner.process (in, out, blockSize);

    const auto lfe = juce::FloatVectorOperations::findMinAndMax (rig.output.getReadPointer (3), blockSize);
    // Exact zero is required, so even the beginning of a ramp from a nonzero initial gain would
    // fail.
    EXPECT_EQ (lfe.getStart(), 0.0f);
    EXPECT_EQ (lfe.getEnd(), 0.0f);
}
