// A tap's pitch shifter takes a while to prepare and a few megabytes to hold, so taps hold one
// only while pitch can be on; the list prepares them off the audio lock when pitch comes on.

#include "TapTestSupport.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <thread>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

int countShifters (DelayLineList& list)
{
    int count = 0;
    for (auto* tap : tapsOf (list))
        count += tap->hasPitchShifter() ? 1 : 0;
    return count;
}

/** What the C heap holds, in use or not: freed memory that a prepare leaves in a thread's arena
    counts, as it does in the host's memory use. */
struct HeapFootprint
{
    double inUse = 0.0;
    double fromSystem = 0.0;

    static HeapFootprint now()
    {
        const auto info = mallinfo2();
        return { static_cast<double> (info.uordblks + info.hblkhd), static_cast<double> (info.arena + info.hblkhd) };
    }
};
} // namespace

TEST (PitchShifterPreparation, TapsHoldAShifterOnlyWhilePitchCanBeOn)
{
    MainPluginProcessor processor;
    DelayLineList list { processor };
    std::vector<int> latencies;

    // The processor's deferred default state resets the global parameters: let it run first.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor.getDelayLineList().getNumDelayLines() == 4; }));
    list.setLatencyCallback ([&] (int samples) { latencies.push_back (samples); });

    const auto prepare = [&] { list.prepare ({ 48000.0, 512, 2 }, configurationOf (CS::stereo(), CS::stereo())); };
    const auto switchPitch = [&] (bool on) {
        setGlobal (processor, PT::PitchEnabled, on ? 1.0f : 0.0f);
        list.notifyUpdatedMainParameter (findParameter (processor, PT::PitchEnabled));
    };

    for (int i = 0; i < 3; ++i)
        list.addDelayLineAtPosition (0.25 * (i + 1));

    prepare();
    EXPECT_EQ (countShifters (list), 0) << "pitch off";

    // Pitch comes on: the latency is the shifter's block at once, and every tap gets its shifter
    // in a message of its own, after the latency report.
    switchPitch (true);
    ASSERT_FALSE (latencies.empty());
    EXPECT_EQ (latencies.back(), 4800);
    EXPECT_EQ (countShifters (list), 0);
    ASSERT_TRUE (waitForPitchShifters (list));
    EXPECT_EQ (countShifters (list), 3);

    // A tap added while pitch is on comes with one; prepares while it is on keep them.
    list.addDelayLineAtPosition (1.0);
    EXPECT_EQ (countShifters (list), 4);
    prepare();
    EXPECT_EQ (countShifters (list), 4);

    // Switched off, the shifters stay until the next prepare lets them go; a request still on
    // its way when pitch goes off makes none.
    switchPitch (false);
    EXPECT_EQ (latencies.back(), 0);
    EXPECT_EQ (countShifters (list), 4);
    prepare();
    EXPECT_EQ (countShifters (list), 0);
    switchPitch (true);
    switchPitch (false);
    testing_support::deliverPostedMessages();
    EXPECT_EQ (countShifters (list), 0);

    // An unprepared list makes none; its taps get them when it is prepared with pitch on.
    DelayLineList unprepared { processor };
    unprepared.addDelayLineAtPosition (0.5);
    switchPitch (true);
    unprepared.notifyUpdatedMainParameter (findParameter (processor, PT::PitchEnabled));
    testing_support::deliverPostedMessages();
    EXPECT_EQ (countShifters (unprepared), 0);
    unprepared.prepare ({ 44100.0, 256, 2 }, configurationOf (CS::mono(), CS::stereo()));
    EXPECT_EQ (countShifters (unprepared), 1);
    EXPECT_EQ (tapsOf (unprepared).front()->getLatencyInSamples(), 4410);
}

TEST (PitchShifterPreparation, RepeatedPreparesFromHostThreadsHoldNoMoreMemory)
{
    // Hosts prepare at every transport or export start, from threads of their own. Each
    // prepare must reuse what the taps hold instead of building it again.
    HostedProcessor host (CS::stereo(), CS::stereo(), 48000.0, 512);
    auto& list = host->getDelayLineList();

    for (int i = 0; i < 12; ++i)
        list.addDelayLineAtPosition (0.1 * (i + 1));

    for (const bool pitch : { false, true })
    {
        SCOPED_TRACE (pitch ? "pitch on" : "pitch off");
        setGlobal (*host, PT::PitchEnabled, pitch ? 1.0f : 0.0f);
        ASSERT_TRUE (! pitch || waitForPitchShifters (list));

        const auto prepareOnAThread = [&] { std::thread ([&] { host->prepareToPlay (48000.0, 512); }).join(); };

        prepareOnAThread();
        host.runSilence (4096);
        [[maybe_unused]] const auto settled = HeapFootprint::now();

        for (int i = 0; i < 6; ++i)
        {
            prepareOnAThread();
            host.runSilence (4096);
        }

        EXPECT_EQ (countShifters (list), pitch ? list.getNumDelayLines() : 0);

#if ! ORMELT_SANITIZED_BUILD
        // The sanitizers bring their own allocator (and the leak checker for this loop).
        const auto after = HeapFootprint::now();
        EXPECT_LT (after.inUse - settled.inUse, 1024.0 * 1024.0) << "bytes in use";
        EXPECT_LT (after.fromSystem - settled.fromSystem, 1024.0 * 1024.0) << "bytes taken from the system";
#endif
    }
}
