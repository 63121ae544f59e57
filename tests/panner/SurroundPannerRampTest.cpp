/*
 * Pins down how the panner's gains move over time, and that moving them allocates no memory. A
 * constant input of 1 makes each output sample equal to the gain in force, so ramps can be
 * compared with calculated lines. The tests rely on state carried between blocks: they first bring
 * the panner to a known position, then change a setting and look at the samples that follow.
 */
#include "PannerRig.h"

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

using namespace panner_test;
using Set = juce::AudioChannelSet;

namespace
{
float balancedLeft (float pan) { return std::min (1.0f, 1.0f - pan); }
float balancedRight (float pan) { return std::min (1.0f, 1.0f + pan); }
} // namespace

// JUCE's panner ramps each gain linearly over floor (0.05 s * rate) samples; the first
// sample of a block already takes the first step, so sample k carries step k + 1. The gain
// accumulates its step in single precision, which drifts by up to about 4e-5 from the ideal
// line; one sample off would be 4e-4.
TEST (SurroundPannerRamp, APanStepMovesBothGainsLinearlyOverFiftyMilliseconds)
{
    struct Row
    {
        double rate;
        int rampLength;
        float from;
        float to;
    };

    // From 0 to 1 only the left gain moves, while the second and third rows move both gains in
    // opposite directions. At 44100 Hz the ramp is 0.05 * 44100 = 2205 samples.
    const Row rows[] = {
        { 48000.0, 2400, 0.0f, 1.0f },
        { 48000.0, 2400, -1.0f, 1.0f },
        { 48000.0, 2400, 1.0f, -0.5f },
        { 44100.0, 2205, 0.0f, 1.0f },
    };

    // Twice the longest ramp, so one block is enough to reach the starting pan and the next holds
    // the whole ramp and a stretch at the target.
    constexpr int length = 4800;

    for (const auto& row : rows)
    {
        PannerRig rig (Set::mono(), Set::stereo(), row.rate, length);
        rig.setInputLevels ({ 1.0f });
        rig.processBlock (pan (row.from), length);
        rig.processBlock (pan (row.to), length);

        float worst = 0.0f;

        for (int k = 0; k < length; ++k)
        {
            const auto progress = std::min (1.0f, static_cast<float> (k + 1) / static_cast<float> (row.rampLength));
            const auto left = balancedLeft (row.from) + (balancedLeft (row.to) - balancedLeft (row.from)) * progress;
            const auto right = balancedRight (row.from) + (balancedRight (row.to) - balancedRight (row.from)) * progress;
            worst = std::max ({ worst,
                                std::abs (rig.output.getSample (0, k) - left),
                                std::abs (rig.output.getSample (1, k) - right) });
        }

        EXPECT_LT (worst, 1.0e-4f) << row.rate << " Hz, " << row.from << " -> " << row.to;
        // Unlike the points along the line, the end is compared exactly: accumulated drift must
        // not survive the last step.
        EXPECT_EQ (rig.output.getSample (0, row.rampLength - 1), balancedLeft (row.to)) << "the ramp ends exactly on its target";
    }
}

TEST (SurroundPannerRamp, ResetJumpsToTheTarget)
{
    PannerRig rig (Set::mono(), Set::stereo());
    rig.setInputLevels ({ 1.0f });
    rig.settle (pan (1.0f));
    // 100 of 2400 samples take the left gain from 0 to about 0.042. The two assertions confirm
    // that the ramp is still under way, without which the reset would have nothing to cut short.
    rig.processBlock (pan (-1.0f), 100);
    ASSERT_GT (rig.output.getSample (0, 99), 0.0f);
    ASSERT_LT (rig.output.getSample (0, 99), 1.0f);

    rig.panner.reset();
    // The pan is the same as before, so it starts no new ramp and the first sample shows the
    // target.
    rig.processBlock (pan (-1.0f));

    EXPECT_EQ (rig.output.getSample (0, 0), 1.0f);
    EXPECT_EQ (rig.output.getSample (1, 0), 0.0f);
}

// A three-way stage sets its JUCE panner twice per block (the stored pan, then the remapped
// one), so between the extremes its ramp restarts from the current gain on every block.
TEST (SurroundPannerRamp, ThreeWayStageApproachesItsTargetBlockByBlock)
{
    auto settings = place (-1.0f, -1.0f);
    PannerRig rig (Set::mono(), Set::create7point1point2());
    rig.setInputLevels ({ 1.0f });
    rig.settle (settings);
    ASSERT_NEAR (rig.output.getSample (4, blockSize - 1), 0.0f, 1.0e-6f);

    settings.frontRear = -0.75f; // side target 0.5, rear stays 1
    // Each block covers 480 / 2400 = 0.2 of the distance left, so 0.8 remains. With a target of
    // 0.5, the side channel ends the three blocks at 0.1, 0.18 and 0.244, where a single ramp
    // would give 0.1, 0.2 and 0.3.
    constexpr float remainingPerBlock = 1.0f - static_cast<float> (blockSize) / 2400.0f;
    auto remaining = 1.0f;

    for (int block = 1; block <= 3; ++block)
    {
        rig.processBlock (settings);
        remaining *= remainingPerBlock;
        EXPECT_NEAR (rig.output.getSample (4, blockSize - 1), 0.5f * (1.0f - remaining), 1.0e-5f) << "block " << block;
        EXPECT_NEAR (rig.output.getSample (6, blockSize - 1), 1.0f, 1.0e-6f);
    }

    rig.settle (settings);
    EXPECT_NEAR (rig.output.getSample (4, blockSize - 1), 0.5f, 1.0e-4f);
}

TEST (SurroundPannerRealtime, ProcessSettersAndResetAllocateNothing)
{
    // The last pair has no implementation, so the path taken after a refused prepare is held to
    // the same rule.
    const std::pair<Set, Set> pairs[] = {
        { Set::mono(), Set::mono() },
        { Set::mono(), Set::stereo() },
        { Set::stereo(), Set::stereo() },
        { Set::stereo(), Set::create5point1() },
        { Set::mono(), Set::create7point1point2() },
        { Set::stereo(), Set::create7point1point4() },
        { Set::create7point1point4(), Set::create7point1point4() },
        { Set::stereo(), Set::mono() },
    };

    for (const auto& [in, out] : pairs)
    {
        PannerRig rig (in, out);
        rig.setInputLevels (std::vector<float> (static_cast<size_t> (in.size()), 0.5f));

        // Created after the rig and its input levels, so that memory taken during set-up is not
        // counted.
        testing_support::ScopedAllocationCounter counter;

        for (int block = 0; block < 20; ++block)
        {
            Settings settings;
            // The pan climbs from -1 by 0.1 per block, which keeps ramps moving throughout. Blocks
            // alternate between 480 and 160 samples, and every fifth one has panning switched off.
            settings.pan = -1.0f + 0.1f * static_cast<float> (block);
            settings.frontRear = -settings.pan;
            settings.topBottom = settings.pan * 0.5f;
            settings.center = static_cast<float> (block) / 20.0f;
            settings.lfe = 0.5f;
            settings.enabled = block % 5 != 4;
            rig.processBlock (settings, block % 2 == 0 ? blockSize : blockSize / 3);

            if (block == 10)
                rig.panner.reset();
        }

        EXPECT_EQ (counter.getCount(), 0u) << in.getDescription() << " => " << out.getDescription();
    }
}
