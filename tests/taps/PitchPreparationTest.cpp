// Shifted inputs and shifters take a while to prepare and megabytes to hold: the list's own
// thread makes them ready ahead of need, one input for each pitch in use (pitch on or off), and
// lets go of what no pitch needs any more. Neither the message thread nor the audio thread waits.

#include "TapTestSupport.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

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

int countThreads()
{
    const std::filesystem::path tasks ("/proc/self/task");
    return static_cast<int> (std::distance (std::filesystem::directory_iterator (tasks), std::filesystem::directory_iterator()));
}

/** The names of the process's threads, for a failure's message. */
std::string threadNames()
{
    std::string names;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        names += name + "; ";
    }

    return names;
}

/** Waits on the preparation thread alone, without running the message loop. */
bool waitWithoutMessages (const std::function<bool()>& condition)
{
    for (int i = 0; i < 3000 && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    return condition();
}
} // namespace

TEST (PitchPreparation, OneShiftedInputIsReadyForEachPitchInUseWithoutTheMessageThread)
{
    MainPluginProcessor processor;
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor.getDelayLineList().getNumDelayLines() == 4; }));

    DelayLineList list { processor };
    const auto setPitch = [&] (int index, float semitones) {
        const auto taps = tapsOf (list);
        list.setTextValue (taps[static_cast<size_t> (index)]->getId(), PT::Pitch, juce::String (semitones), false);
    };

    for (int i = 0; i < 4; ++i)
        list.addDelayLineAtPosition (0.25 * (i + 1));

    // Unprepared, nothing is made; at 0 semitones nothing is needed.
    EXPECT_EQ (list.getNumShiftedInputs(), 0);
    list.prepare ({ 48000.0, 512, 2 }, configurationOf (CS::stereo(), CS::stereo()));
    EXPECT_TRUE (waitWithoutMessages ([&] { return list.isPitchPrepared(); }));
    EXPECT_EQ (list.getNumShiftedInputs(), 0);

    // Pitch off, two pitches in use: one input for each, ready before pitch comes on.
    setPitch (0, 7.0f);
    setPitch (1, 7.0f);
    setPitch (2, -5.0f);
    EXPECT_TRUE (waitWithoutMessages ([&] { return list.isPitchPrepared() && list.getNumShiftedInputs() == 2; }));

    // Pitch on: one more for a pitch that joins, without a message delivered.
    setGlobal (processor, PT::PitchEnabled, 1.0f);
    list.notifyUpdatedMainParameter (findParameter (processor, PT::PitchEnabled));
    EXPECT_TRUE (waitWithoutMessages ([&] { return list.isPitchPrepared() && list.getNumShiftedInputs() == 3; }));

    // A pitch nobody plays any more is let go.
    setPitch (2, 7.0f);
    EXPECT_TRUE (waitWithoutMessages ([&] { return list.getNumShiftedInputs() == 2; }));

    // Another layout: made again for it.
    list.prepare ({ 44100.0, 256, 1 }, configurationOf (CS::mono(), CS::stereo()));
    EXPECT_TRUE (waitWithoutMessages ([&] { return list.isPitchPrepared() && list.getNumShiftedInputs() == 2; }));
    EXPECT_EQ (tapsOf (list).front()->getLatencyInSamples(), 4410);
}

TEST (PitchPreparation, RepeatedPreparesFromHostThreadsHoldNoMoreMemory)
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
        ASSERT_TRUE (! pitch || waitForPitchPreparation (list));

        const auto prepareOnAThread = [&] { std::thread ([&] { host->prepareToPlay (48000.0, 512); }).join(); };

        prepareOnAThread();
        host.runSilence (4096);
        [[maybe_unused]] const auto settled = HeapFootprint::now();

        for (int i = 0; i < 6; ++i)
        {
            prepareOnAThread();
            host.runSilence (4096);
        }

        EXPECT_TRUE (list.isPitchPrepared());

#if ! ORMELT_SANITIZED_BUILD
        // The sanitizers bring their own allocator (and the leak checker for this loop).
        const auto after = HeapFootprint::now();
        EXPECT_LT (after.inUse - settled.inUse, 1024.0 * 1024.0) << "bytes in use";
        EXPECT_LT (after.fromSystem - settled.fromSystem, 1024.0 * 1024.0) << "bytes taken from the system";
#endif
    }
}

// The thread works while a host changes its mind: a new layout, another rate, the plug-in
// unloaded, all in the middle of preparing shifted inputs for sixteen pitches. What it made
// for an old layout is dropped, nothing leaks (the address sanitizer checks), and no thread of
// the plug-in is left once the processors are gone.
TEST (PitchPreparation, TheThreadEndsWithTheProcessorWhateverItIsDoing)
{
    // The module's own threads (the meter timer, the log's flusher) come with the first instance;
    // JUCE starts its timer thread from the message loop once a timer runs.
    {
        const auto first = std::make_unique<HostedProcessor> (CS::stereo(), CS::stereo(), 48000.0, 512);
        testing_support::deliverPostedMessages (3);
    }

    const auto before = countThreads();
    const auto namesBefore = threadNames();

    for (int round = 0; round < 3; ++round)
    {
        auto host = std::make_unique<HostedProcessor> (CS::stereo(), CS::stereo(), 48000.0, 512);
        auto& list = (*host)->getDelayLineList();

        for (int i = 0; i < 16; ++i)
            list.addDelayLineAtPosition (0.1 * (i + 1), PT::Pitch, 0.5f + 0.02f * static_cast<float> (i + 1));

        setGlobal (**host, PT::PitchEnabled, round == 1 ? 1.0f : 0.0f);
        host->runSilence (4 * 512);

        std::thread ([&] {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (CS::mono());
            layout.outputBuses.add (CS::create5point1());
            (*host)->setBusesLayout (layout);
            (*host)->prepareToPlay (44100.0, 256);

            if (round == 2)
                (*host)->prepareToPlay (96000.0, 1024);
        }).join();

        EXPECT_GT (countThreads(), before) << "the preparation thread runs";
        host.reset();
    }

    // A joined thread can stay listed for a moment while the kernel ends it.
    for (int i = 0; i < 200 && countThreads() != before; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_EQ (countThreads(), before) << "before: " << namesBefore << "after: " << threadNames();
}
