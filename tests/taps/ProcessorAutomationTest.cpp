// Automation reaches the sound at the next block whatever the message thread is doing: every
// case here runs on a host thread while the message thread is not pumped at all, as in an
// offline render that runs ahead of a busy user interface.

#include "TapTestSupport.h"

#include <support/AllocationCounter.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

constexpr int blockSize = 512;

class ProcessorAutomation : public ::testing::Test
{
protected:
    /** One tap at the position, filters off, dry/wet as given: set on the message thread. */
    void keepOneTap (double bars, float dryWet)
    {
        auto& list = host->getDelayLineList();
        list.removeAllDelayLines();
        list.addDelayLineAtPosition (bars);
        setGlobal (*host, PT::HiPassLowPassEnabled, 0.0f);
        setGlobalReal (*host, PT::DryWet, dryWet);

        // Past the mixer's and the panner's own ramps.
        host.runSilence (8 * blockSize);
    }

    /** Runs the steps on a thread of their own; the message thread only waits for it. */
    static void onHostThread (const std::function<void()>& steps)
    {
        std::thread thread (steps);
        thread.join();
    }

    juce::AudioBuffer<float> runBlock (const juce::AudioBuffer<float>& input, std::size_t* allocations = nullptr)
    {
        testing_support::ScopedAllocationCounter counter;
        auto out = host.run (input);

        if (allocations != nullptr)
            *allocations = counter.getCount();

        return out;
    }

    static juce::AudioBuffer<float> constant (float value, int numSamples = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
        return buffer;
    }

    HostedProcessor host { CS::stereo(), CS::stereo(), 48000.0, blockSize };
};
} // namespace

TEST_F (ProcessorAutomation, VolumeAppliesToTheNextBlockExactly)
{
    keepOneTap (0.0, 100.0f);

    onHostThread ([&] {
        const auto before = runBlock (constant (0.25f));
        EXPECT_FLOAT_EQ (before.getSample (0, 100), 0.25f);

        setGlobalReal (*host, PT::Volume, -6.0f);
        const auto after = runBlock (constant (0.25f));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (after.getSample (ch, i), 0.25f * 0.501187f, 1.0e-6f) << "channel " << ch << ", sample " << i;
    });
}

TEST_F (ProcessorAutomation, DryWetAndPanMoveFromTheNextBlockOnAndSettleExactly)
{
    struct Case
    {
        const char* name;
        double tapBars;
        float dryWet;
        PT kind;
        float realValue;
        float settledLeft, settledRight; // per unit of input
    };

    const Case cases[] {
        // The tap's first echo is two seconds away: the output is the dry share alone.
        { "dry/wet 100 -> 0", 1.0, 100.0f, PT::DryWet, 0.0f, 1.0f, 1.0f },
        // A tap at 0 is the input itself; fully left, the right side is silent.
        { "pan 0 -> -100", 0.0, 100.0f, PT::Pan, -100.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        keepOneTap (c.tapBars, c.dryWet);

        onHostThread ([&] {
            const auto before = runBlock (constant (0.25f));
            setGlobalReal (*host, c.kind, c.realValue);
            const auto next = runBlock (constant (0.25f));

            // The mixer and the panner ramp: the change shows within the next block...
            EXPECT_GT (std::abs (next.getSample (0, blockSize - 1) - before.getSample (0, blockSize - 1))
                           + std::abs (next.getSample (1, blockSize - 1) - before.getSample (1, blockSize - 1)),
                       0.01f);

            // ... and has arrived once the ramps (50 ms) are over.
            for (int i = 0; i < 6; ++i)
                runBlock (constant (0.25f));

            const auto settled = runBlock (constant (0.25f));
            EXPECT_NEAR (settled.getSample (0, blockSize - 1), 0.25f * c.settledLeft, 1.0e-5f);
            EXPECT_NEAR (settled.getSample (1, blockSize - 1), 0.25f * c.settledRight, 1.0e-5f);
        });

        // The message thread catches up later and changes nothing.
        testing_support::deliverPostedMessages();
        const auto caughtUp = host.run (constant (0.25f));
        EXPECT_NEAR (caughtUp.getSample (0, 0), 0.25f * c.settledLeft, 1.0e-5f);
        EXPECT_NEAR (caughtUp.getSample (1, 0), 0.25f * c.settledRight, 1.0e-5f);

        setGlobalReal (*host, c.kind, c.kind == PT::DryWet ? 50.0f : 0.0f);
    }
}

TEST_F (ProcessorAutomation, PitchSwitchMovesTheDryPathWithItsLatencyAtTheNextBlockWithoutAllocating)
{
    keepOneTap (0.0, 0.0f);
    ASSERT_EQ (host->getLatencySamples(), 0);

    onHostThread ([&] {
        std::size_t allocations = 0;

        setGlobal (*host, PT::PitchEnabled, 1.0f);
        const auto on = runBlock (impulse (2, 12 * blockSize, 1100), &allocations);

        // The dry path goes over to the shifter's 100 ms of delay from this block on, crossfading
        // for 1024 samples; the host hears of the new latency from the message thread.
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (host->getReportedLatencySamples(), 4800);
        EXPECT_EQ (host->getLatencySamples(), 0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < on.getNumSamples(); ++i)
                ASSERT_NEAR (on.getSample (ch, i), i == 5900 ? 1.0f : 0.0f, 1.0e-6f) << "channel " << ch << ", sample " << i;

        setGlobal (*host, PT::PitchEnabled, 0.0f);
        const auto off = runBlock (impulse (2, 3 * blockSize, 1100), &allocations);
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (host->getReportedLatencySamples(), 0);
        EXPECT_NEAR (off.getSample (0, 1100), 1.0f, 1.0e-6f);

        setGlobal (*host, PT::PitchEnabled, 1.0f);
        runBlock (impulse (2, blockSize, 0, 0.0f));
    });

    // Once the message thread runs, the host is told and the taps' shifters are made ready.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return host->getLatencySamples() == 4800; }));
    EXPECT_EQ (host->getReportedLatencySamples(), 4800);

    // Then the pitched tap sounds: at 0 semitones, its input delayed by the latency.
    setGlobalReal (*host, PT::DryWet, 100.0f);
    host.runSilence (8 * blockSize);
    const auto wet = host.run (impulse (2, 12 * blockSize, 10));
    EXPECT_NEAR (wet.getSample (0, 4810), 1.0f, 1.0e-5f);
    EXPECT_NEAR (wet.getSample (1, 4810), 1.0f, 1.0e-5f);
}
