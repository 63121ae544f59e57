/*
 * Checks that the panner's shortcuts change nothing audible, by running two instances in step on
 * the same seeded noise and comparing them. The first test mixes with the gains the panner hands
 * out and compares that with rendered output, the second holds RampedPanner against JUCE's own
 * panner, and the third holds reused gains against gains computed afresh. Both instances of a pair
 * must get the same setters, resets and block lengths in the same order, because their ramps carry
 * state from block to block.
 */
#include "PannerRig.h"

#include <juce/dsp/RampedPanner.h>

#include <gtest/gtest.h>

#include <random>

using namespace panner_test;
using Set = juce::AudioChannelSet;

namespace
{
// One step of a test sequence: the settings are applied again before each of its blocks, as a host
// would do, and not just once at the start.
struct Held
{
    Settings settings;
    int blocks;
};

Settings setting (float panValue, float frontRear, float topBottom, float center, float lfe, bool enabled = true)
{
    auto s = place (frontRear, topBottom, center, lfe);
    s.pan = panValue;
    s.enabled = enabled;
    return s;
}

/** What a caller does with the gains: each output from the input channels in one pass. */
void mix (const kdsp::SurroundPanner::OutputGains& gains, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples)
{
    // A fatal assertion in a helper returns from the helper only. The calling test carries on and
    // compares whatever the output buffer then holds.
    ASSERT_EQ (gains.numOutputs, static_cast<size_t> (output.getNumChannels()));

    for (size_t c = 0; c < gains.numOutputs; ++c)
    {
        auto* out = output.getWritePointer (static_cast<int> (c));

        for (int i = 0; i < numSamples; ++i)
        {
            // The first input is assigned rather than added, so old output contents drop out; the
            // second input is then added on top.
            out[i] = input.getSample (0, i) * gains.gains[c][0];

            if (gains.numInputs > 1)
                out[i] += input.getSample (1, i) * gains.gains[c][1];
        }
    }
}
} // namespace

// While no gain moves, the panner may hand out its gains instead of rendering: mixing the input
// with them must give what its stages render, up to rounding, through changes of every setting,
// ramps, the three-way stages' restarted ramps and the pan switch, on every layout.
TEST (SurroundPannerGains, GiveWhatTheStagesRenderAndOnlyWhileNothingMoves)
{
    // mixes says whether this layout is expected to hand out gains once settled. ramps is false
    // where a new setting starts no ramp that would force rendering, which turns off the check on
    // the first block.
    struct Layout
    {
        Set in, out;
        bool mixes;
        bool ramps = true;
    };

    const Layout layouts[] = {
        { Set::mono(), Set::mono(), true, false },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::create5point1(), true },
        { Set::stereo(), Set::create5point1(), true },
        { Set::mono(), Set::create7point1point2(), true },
        { Set::stereo(), Set::create7point1point2(), true },
        { Set::mono(), Set::create7point1point4(), true },
        { Set::stereo(), Set::create7point1point4(), true },
        { Set::create5point1(), Set::create5point1(), false },
    };

    // Neighbouring entries differ so that ramps start, except that the fifth repeats the fourth's
    // values with the switch off, leaving the switch as the only change. Its 3 blocks also keep it
    // out of the first-block check below, which wants more than 3. The last entry switches panning
    // back on and moves the settings at the same time.
    const Held sequence[] = {
        { setting (0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 100 },
        { setting (-0.6f, 0.3f, -0.4f, 0.25f, 0.5f), 100 },
        { setting (1.0f, -1.0f, 1.0f, 1.0f, 1.0f), 100 },
        { setting (0.25f, -0.75f, 0.5f, 0.6f, 0.0f), 100 },
        { setting (0.25f, -0.75f, 0.5f, 0.6f, 0.0f, false), 3 },
        { setting (-0.1f, 0.9f, -1.0f, 0.0f, 0.25f), 100 },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.in.getDescription().toStdString() + " => " + layout.out.getDescription().toStdString());

        PannerRig rendered (layout.in, layout.out);
        PannerRig mixed (layout.in, layout.out);
        ASSERT_TRUE (rendered.prepared);
        ASSERT_TRUE (mixed.prepared);

        // The generator restarts from the same seed for each layout, so a failing block and sample
        // number can be reproduced.
        std::minstd_rand random (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        int mixedBlocks = 0;

        for (size_t index = 0; index < std::size (sequence); ++index)
        {
            const auto& held = sequence[index];

            for (int block = 0; block < held.blocks; ++block)
            {
                for (int ch = 0; ch < rendered.input.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        rendered.input.setSample (ch, i, noise (random));

                // Both rigs must see identical samples, so the noise is drawn once and copied
                // instead of being drawn twice from the generator.
                mixed.input.makeCopyOf (rendered.input);
                rendered.processBlock (held.settings);

                // Only the settings go in here. processBlock would render unconditionally, while
                // this rig has to let the panner choose between rendering and handing out gains.
                mixed.apply (held.settings);
                kdsp::SurroundPanner::OutputGains gains;
                auto in = juce::dsp::AudioBlock<float> (mixed.input);
                auto out = juce::dsp::AudioBlock<float> (mixed.output);
                // True means that gains was filled in and the output is left for the caller to
                // mix; false means the stages have already rendered into out. Either way the mixed
                // rig's output is complete by the comparison below.
                const auto gave = mixed.panner.processOrGetGains (in, out, blockSize, gains);

                if (gave)
                {
                    ++mixedBlocks;
                    mix (gains, mixed.input, mixed.output, blockSize);
                }

                // Right after a change the ramps move, so the stages render; once settled, and
                // with the pan switch on, the gains serve.
                if (layout.ramps && index > 0 && block == 0 && held.blocks > 3)
                {
                    EXPECT_FALSE (gave) << "first block of a new setting";
                }

                // Only the last block of a setting is judged as settled. For a 100-block entry
                // that is about a second after the change, against ramps of 50 ms; the blocks in
                // between may go either way, and just their samples are checked.
                if (block == held.blocks - 1)
                {
                    EXPECT_EQ (gave, layout.mixes && held.settings.enabled) << "settled";
                }

                // This comparison runs for rendered and mixed blocks alike, so a wrong handover
                // from one to the other shows up as well. The small tolerance is for rounding, as
                // one combined gain does not round like several stages in a row.
                for (int ch = 0; ch < rendered.output.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_NEAR (mixed.output.getSample (ch, i), rendered.output.getSample (ch, i), 2.0e-6f)
                            << "channel " << ch << ", block " << block << ", sample " << i << (gave ? " (gains)" : " (rendered)");
            }
        }

        // The sequence has 503 blocks, 500 of them with panning on. Requiring more than 300 leaves
        // room for the ramps after each change, yet fails if the gains are handed out only now and
        // then.
        if (layout.mixes)
            EXPECT_GT (mixedBlocks, 300);
        else
            EXPECT_EQ (mixedBlocks, 0);
    }
}

// The panner inside the stages computes and ramps its gains exactly as JUCE's panner does, for
// every law, a mono or stereo source, pans that change between blocks or twice before one.
TEST (SurroundPannerGains, RampedPannerIsJucesPannerSampleForSample)
{
    using Rule = juce::dsp::PannerRule;

    for (const auto rule : { Rule::balanced, Rule::linear, Rule::sin3dB, Rule::sin4p5dB, Rule::sin6dB, Rule::squareRoot3dB, Rule::squareRoot4p5dB })
    {
        for (const auto numInputs : { 1, 2 })
        {
            SCOPED_TRACE (std::to_string (static_cast<int> (rule)) + ", " + std::to_string (numInputs) + " in");

            // The 2 counts output channels; it stays the same when the source is mono.
            const juce::dsp::ProcessSpec spec { sampleRate, blockSize, 2 };
            juce::dsp::Panner<float> theirs;
            kdsp::RampedPanner ours;
            theirs.setRule (rule);
            ours.setRule (rule);
            theirs.prepare (spec);
            ours.prepare (spec);

            // The seed depends on the input count alone, so each law is tested with the same noise
            // and the same pans.
            std::minstd_rand random (static_cast<unsigned> (numInputs));
            std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
            juce::AudioBuffer<float> input (numInputs, blockSize), expected (2, blockSize), actual (2, blockSize);

            for (int block = 0; block < 60; ++block)
            {
                for (int ch = 0; ch < numInputs; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        input.setSample (ch, i, uniform (random));

                // Now and then a new pan, sometimes two before a block, as the three-way stage does.
                if (block % 7 == 1 || block % 11 == 3)
                {
                    const auto first = uniform (random);
                    theirs.setPan (first);
                    ours.setPan (first);
                }

                if (block % 11 == 3)
                {
                    const auto second = uniform (random);
                    theirs.setPan (second);
                    ours.setPan (second);
                }

                // The last change before this came at block 36, so 4 * 480 = 1920 of its 2400 ramp
                // samples have run. The reset therefore cuts off a ramp that is still moving,
                // instead of acting on settled gains.
                if (block == 40)
                {
                    theirs.reset();
                    ours.reset();
                }

                const juce::dsp::AudioBlock<const float> in (input);
                juce::dsp::AudioBlock<float> outTheirs (expected), outOurs (actual);
                theirs.process (juce::dsp::ProcessContextNonReplacing<float> (in, outTheirs));
                ours.process (juce::dsp::ProcessContextNonReplacing<float> (in, outOurs));

                // Exact equality is intended: a different order of float operations in the gain or
                // ramp arithmetic would already fail here.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "block " << block << ", channel " << ch << ", sample " << i;
            }
        }
    }
}

// Once settled, the panner hands out the gains it last computed without asking its stages: they
// must be, to the bit, what the stages give afresh (a twin that is made to ask them every block),
// through changes of each setting one at a time, the pan switch, a reset, the three-way stages'
// restarted ramps and blocks of other lengths.
TEST (SurroundPannerGains, HeldGainsAreExactlyWhatTheStagesGiveAgain)
{
    const std::pair<Set, Set> layouts[] = {
        { Set::mono(), Set::stereo() },
        { Set::stereo(), Set::stereo() },
        { Set::mono(), Set::create5point1() },
        { Set::stereo(), Set::create7point1point2() },
        { Set::stereo(), Set::create7point1point4() },
    };

    const auto base = setting (-0.3f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The nested conditional yields a reference to one member of s, so the assignment changes that
    // member and leaves the other four settings at their base values. For example, other (1) is
    // base with frontRear at 0.5; 4 selects lfe.
    auto other = [&] (int which) {
        auto s = base;
        (which == 0 ? s.pan : which == 1 ? s.frontRear
             : which == 2                ? s.topBottom
             : which == 3                ? s.center
                                         : s.lfe) = 0.5f;
        return s;
    };
    auto off = base;
    off.enabled = false;

    // Going back to base between the changes isolates each setting, both when it moves away and
    // when it returns. The entry with the switch off follows the lfe change directly, and the last
    // one moves all five values together.
    const Held sequence[] = {
        { base, 30 },
        { other (0), 30 },
        { base, 30 },
        { other (1), 30 },
        { base, 30 },
        { other (2), 30 },
        { base, 30 },
        { other (3), 30 },
        { base, 30 },
        { other (4), 30 },
        { off, 2 },
        { base, 30 },
        { setting (0.2f, -0.4f, 0.3f, 0.1f, 0.7f), 30 },
    };

    for (const auto& [in, out] : layouts)
    {
        SCOPED_TRACE (in.getDescription().toStdString() + " => " + out.getDescription().toStdString());
        PannerRig held (in, out), fresh (in, out);
        std::minstd_rand random (5);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        int given = 0;

        for (size_t index = 0; index < std::size (sequence); ++index)
        {
            for (int block = 0; block < sequence[index].blocks; ++block)
            {
                // Entry 8 is the return to base after the center change. Ten blocks in, 9 * 480 +
                // 100 = 4420 samples have passed, more than one full ramp. Both panners are reset,
                // since resetting one alone would break the comparison.
                if (index == 8 && block == 10)
                {
                    held.panner.reset();
                    fresh.panner.reset();
                }

                // Blocks 3, 10, 17 and 24 of a 30-block entry are short, so the reset at block 10
                // is followed directly by a block of another length.
                const auto numSamples = block % 7 == 3 ? 100 : blockSize;

                // Only the part that will be processed is refilled; the sub-blocks below hide the
                // older samples behind it.
                for (int ch = 0; ch < held.input.getNumChannels(); ++ch)
                    for (int i = 0; i < numSamples; ++i)
                        held.input.setSample (ch, i, noise (random));

                fresh.input.makeCopyOf (held.input);
                held.apply (sequence[index].settings);
                fresh.apply (sequence[index].settings);
                // The same rule again changes nothing in the stages, but makes the twin ask them.
                fresh.panner.setRule (juce::dsp::PannerRule::balanced);

                kdsp::SurroundPanner::OutputGains heldGains, freshGains;
                auto heldIn = juce::dsp::AudioBlock<float> (held.input).getSubBlock (0, static_cast<size_t> (numSamples));
                auto heldOut = juce::dsp::AudioBlock<float> (held.output).getSubBlock (0, static_cast<size_t> (numSamples));
                auto freshIn = juce::dsp::AudioBlock<float> (fresh.input).getSubBlock (0, static_cast<size_t> (numSamples));
                auto freshOut = juce::dsp::AudioBlock<float> (fresh.output).getSubBlock (0, static_cast<size_t> (numSamples));
                const auto heldGave = held.panner.processOrGetGains (heldIn, heldOut, static_cast<size_t> (numSamples), heldGains);
                const auto freshGave = fresh.panner.processOrGetGains (freshIn, freshOut, static_cast<size_t> (numSamples), freshGains);
                // Both must make the same choice on every block. Gains held for too long after a
                // change would show here first, as the twin would render while the other still
                // hands out gains.
                ASSERT_EQ (heldGave, freshGave) << "setting " << index << ", block " << block;

                // When gains are given nothing has been rendered, so the gain tables are compared
                // and the output buffers are skipped.
                if (heldGave)
                {
                    ++given;
                    ASSERT_EQ (heldGains.numInputs, freshGains.numInputs);
                    ASSERT_EQ (heldGains.numOutputs, freshGains.numOutputs);

                    for (size_t c = 0; c < heldGains.numOutputs; ++c)
                        for (size_t s = 0; s < heldGains.numInputs; ++s)
                            ASSERT_EQ (heldGains.gains[c][s], freshGains.gains[c][s]) << "setting " << index << ", block " << block << ", output " << c;

                    continue;
                }

                for (int ch = 0; ch < held.output.getNumChannels(); ++ch)
                    for (int i = 0; i < numSamples; ++i)
                        ASSERT_EQ (held.output.getSample (ch, i), fresh.output.getSample (ch, i)) << "setting " << index << ", block " << block;
            }
        }

        // The entries add up to 12 * 30 + 2 = 362 blocks. More than 200 must have handed out
        // gains, or the exact comparison above would have tested mostly rendering.
        EXPECT_GT (given, 200);
    }
}
