// What a re-prepare and a state restore cost the threads that must not wait: the audio thread,
// which plays on at its real-time pace meanwhile, and the message thread, which the editor needs.
//
//   RePrepareWhilePlaying/taps:64/7.1.4/192kHz   64 taps on stereo input onto 7.1.4 at 192 kHz
//       (the host's layout 7.1.4 onto 7.1.4, the user's preference stereo onto 7.1.4); the
//       preference goes back to Auto on the message thread, so that the processor re-prepares
//       every tap for 7.1.4 input while the audio thread plays;
//   RestoreWhilePlaying/taps:64/<layout>/<rate>   a 64-tap state restored from a host thread
//       into a processor with four taps while the audio thread plays; the message thread puts
//       the taps in.
//
// The audio thread renders 512-sample blocks at their real-time pace, with real-time scheduling
// where the system grants it, and times every processBlock (wall time). The message thread runs
// its loop with a heartbeat, a timer of one millisecond: the longest gap between two beats is the
// longest the message thread was held by anything.
//
// Counters (the time column is longest_block_ms):
//   longest_block_ms     the longest processBlock from the change until 20 blocks after it
//                        has been heard;
//   block_ms             one block's duration at the rate (the audio thread's budget);
//   silent_blocks        blocks from the change until its result was heard (re-prepare);
//   longest_hold_ms      the message thread's longest hold: its longest heartbeat gap, or the
//                        call that made the change if that took longer;
//   rt_scheduling        1 if the audio thread got SCHED_FIFO.
//
//   build/bench/ormelt_bench --benchmark_filter='WhilePlaying'

#include "BenchmarkSupport.h"

#include <dsp/DelayLineList.h>
#include <processor/MainPluginProcessor.h>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{
using namespace bench_support;
using Clock = std::chrono::steady_clock;
using Set = juce::AudioChannelSet;

constexpr int numTaps = 64;
constexpr int block = 512;

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Beats every millisecond on the message thread and keeps the longest gap between two beats.
    (A message that posts itself again would never let the loop go: JUCE's Linux queue runs
    until it is empty.) */
class Heartbeat : private juce::Timer
{
public:
    Heartbeat()
    {
        last = Clock::now();
        startTimer (1);
    }

    ~Heartbeat() override { stopTimer(); }

    void restart()
    {
        longest = 0.0;
        last = Clock::now();
    }

    double getLongestGap() const { return longest; }

private:
    void timerCallback() override
    {
        const auto now = Clock::now();
        longest = std::max (longest, millisecondsBetween (last, now));
        last = now;
    }

    Clock::time_point last;
    double longest = 0.0;
};

/** A host's audio thread: paced blocks of noise on every input channel, each processBlock timed. */
class PacedAudioThread
{
public:
    PacedAudioThread (MainPluginProcessor& p, double rate, int numChannels, int probeChannel)
        : processor (p), sampleRate (rate), channels (numChannels), probe (probeChannel)
    {
        juce::Random random (3);
        noise.setSize (channels, block);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < block; ++i)
                noise.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

        thread = std::thread ([this] { run(); });
    }

    ~PacedAudioThread()
    {
        stop = true;
        thread.join();
    }

    /** Starts timing from the next block: the longest processBlock, and whether the probe
        channel of the output carries a signal (the new layout has been heard). */
    void startWatching()
    {
        longestBlock = 0.0;
        heardAt = -1;
        watchedBlocks = 0;
        watching = true;
    }

    bool hasHeardTheChange (int blocksAfter) const { return heardAt >= 0 && watchedBlocks.load() >= heardAt.load() + blocksAfter; }
    int blocksUntilHeard() const { return heardAt.load(); }
    double getLongestBlock() const { return longestBlock.load(); }
    bool hasRealTimeScheduling() const { return realTime.load(); }
    double getBlockMilliseconds() const { return 1000.0 * block / sampleRate; }

private:
    void run()
    {
        sched_param parameters {};
        parameters.sched_priority = sched_get_priority_min (SCHED_FIFO) + 9;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;

        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (block / sampleRate));
        auto deadline = Clock::now();

        while (! stop)
        {
            std::this_thread::sleep_until (deadline);
            deadline = std::max (deadline + period, Clock::now());

            buffer.makeCopyOf (noise, true);
            const auto start = Clock::now();
            processor.processBlock (buffer, midi);
            const auto took = millisecondsBetween (start, Clock::now());

            if (! watching)
                continue;

            longestBlock = std::max (longestBlock.load(), took);
            const auto n = watchedBlocks++;

            if (heardAt < 0 && probe >= 0 && probe < buffer.getNumChannels() && buffer.getMagnitude (probe, 0, block) > 0.0f)
                heardAt = n;
        }
    }

    MainPluginProcessor& processor;
    const double sampleRate;
    const int channels;
    const int probe;
    juce::AudioBuffer<float> noise;
    std::atomic<bool> stop { false }, watching { false }, realTime { false };
    std::atomic<double> longestBlock { 0.0 };
    std::atomic<int> heardAt { -1 }, watchedBlocks { 0 };
    std::thread thread;
};

juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** A processor prepared as a host leaves it, its default taps replaced by taps spread over four
    bars. */
std::unique_ptr<MainPluginProcessor> makeProcessor (const Set& layout, double rate, int taps, const kdsp::ChannelConfiguration& preferred = {})
{
    auto processor = std::make_unique<MainPluginProcessor>();
    processor->setBusesLayout (layoutOf (layout, layout));
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->getPluginChannelConfiguration().setPreferredChannelConfiguration (preferred);
    processor->prepareToPlay (rate, block);

    auto& list = processor->getDelayLineList();
    pumpUntil ([&] { return list.getNumDelayLines() == 4; });
    list.removeAllDelayLines();

    for (int i = 0; i < taps; ++i)
        list.addDelayLineAtPosition (4.0 * (i + 1) / taps);

    pumpUntil ([&] { return list.getNumDelayLines() == taps; });
    return processor;
}

void rePrepareWhilePlaying (benchmark::State& state)
{
    ensureMessageThread();
    constexpr double rate = 192000.0;
    const auto layout = Set::create7point1point4();

    for (auto _ : state)
    {
        auto processor = makeProcessor (layout, rate, numTaps, { Set::stereo(), layout });
        auto& channels = processor->getPluginChannelConfiguration();

        // Stereo in: the last input channel is not heard until the re-prepare onto 7.1.4 input.
        PacedAudioThread audio (*processor, rate, layout.size(), layout.size() - 1);
        Heartbeat heartbeat;
        pumpFor (300); // the audio thread settles

        audio.startWatching();
        heartbeat.restart();
        const auto start = Clock::now();
        channels.setPreferredChannelConfiguration ({});
        const auto call = millisecondsBetween (start, Clock::now());

        if (! pumpUntil ([&] { return audio.hasHeardTheChange (20); }))
        {
            state.SkipWithError ("the re-prepare was never heard");
            return;
        }

        state.SetIterationTime (audio.getLongestBlock() / 1000.0);
        state.counters["longest_block_ms"] = audio.getLongestBlock();
        state.counters["block_ms"] = audio.getBlockMilliseconds();
        state.counters["silent_blocks"] = audio.blocksUntilHeard();
        state.counters["longest_hold_ms"] = std::max (call, heartbeat.getLongestGap());
        state.counters["rt_scheduling"] = audio.hasRealTimeScheduling() ? 1.0 : 0.0;
    }
}

void restoreWhilePlaying (benchmark::State& state, const Set& layout, double rate)
{
    ensureMessageThread();

    juce::MemoryBlock saved;
    makeProcessor (layout, rate, numTaps)->getStateInformation (saved);

    for (auto _ : state)
    {
        auto processor = makeProcessor (layout, rate, 4);
        PacedAudioThread audio (*processor, rate, layout.size(), -1);
        Heartbeat heartbeat;
        pumpFor (300);

        audio.startWatching();
        heartbeat.restart();
        const auto start = Clock::now();
        std::thread host ([&] { processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize())); });
        host.join();
        const auto call = millisecondsBetween (start, Clock::now());

        if (! pumpUntil ([&] { return processor->getDelayLineList().getNumDelayLines() == numTaps; }))
        {
            state.SkipWithError ("the taps did not come back");
            return;
        }

        // A few more beats, so that a hold at the very end is counted too.
        pumpFor (100);

        state.SetIterationTime (audio.getLongestBlock() / 1000.0);
        state.counters["longest_block_ms"] = audio.getLongestBlock();
        state.counters["block_ms"] = audio.getBlockMilliseconds();
        state.counters["longest_hold_ms"] = std::max (call, heartbeat.getLongestGap());
        state.counters["rt_scheduling"] = audio.hasRealTimeScheduling() ? 1.0 : 0.0;
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark ("RePrepareWhilePlaying/taps:64/7.1.4/192kHz", rePrepareWhilePlaying)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (3);

    benchmark::RegisterBenchmark ("RestoreWhilePlaying/taps:64/stereo/48kHz", [] (benchmark::State& state) {
        restoreWhilePlaying (state, Set::stereo(), 48000.0);
    })->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (3);

    benchmark::RegisterBenchmark ("RestoreWhilePlaying/taps:64/7.1.4/192kHz", [] (benchmark::State& state) {
        restoreWhilePlaying (state, Set::create7point1point4(), 192000.0);
    })->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (3);

    return true;
}();
} // namespace
