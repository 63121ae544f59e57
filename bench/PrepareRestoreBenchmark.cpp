// What a host waits for when it loads a project or restarts its transport: prepareToPlay and a
// state restore of many taps, stereo at 48 kHz with 512-sample blocks, pitch off or on.
//
//   Prepare/taps:N/pitch:P    one prepareToPlay of a processor whose N taps have played for
//                             10.5 s, so that all of their delay memory has been written;
//   Restore/taps:N/pitch:P    setStateInformation with an N-tap state, until the message thread
//                             has put every tap back (the taps arrive there, after the call);
//   FirstPass/taps:N          processBlock over the first 10 s after such a restore, while the
//                             taps' delay memory is first written (compare with Processor/...).
//
// Counters:
//   MiB_per_tap               resident memory one tap holds once it has played 10.5 s.

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
using namespace bench_support;

/** Plays noise through the processor, as a running transport would. */
class Player
{
public:
    explicit Player (MainPluginProcessor& p) : processor (p)
    {
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
    }

    void play (int numBlocks)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            buffer.makeCopyOf (noise, true);
            processor.processBlock (buffer, midi);
        }
    }

private:
    MainPluginProcessor& processor;
    juce::AudioBuffer<float> noise { 2, blockSize };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

/** A stereo processor as a host leaves it after loading: prepared, default state delivered, its
    taps replaced by numTaps taps spread over four bars. */
std::unique_ptr<MainPluginProcessor> makeProcessor (int numTaps, bool pitch)
{
    auto processor = std::make_unique<MainPluginProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    auto& list = processor->getDelayLineList();
    pumpUntil ([&] { return list.getNumDelayLines() == 4; });
    list.removeAllDelayLines();

    if (pitch)
        setGlobal (*processor, flat::ParameterType::PitchEnabled, 1.0f);

    for (int i = 0; i < numTaps; ++i)
        list.addDelayLineAtPosition (4.0 * (i + 1) / numTaps);

    pumpUntil ([&] { return processor->getLatencySamples() == (pitch ? 4800 : 0); });

    return processor;
}

void prepareBenchmark (benchmark::State& state, int numTaps, bool pitch)
{
    ensureMessageThread();

    const auto residentBefore = residentBytes();
    auto processor = makeProcessor (numTaps, pitch);
    Player player (*processor);
    player.play (blocksToFillTheDelayMemory);
    state.counters["MiB_per_tap"] = (residentBytes() - residentBefore) / numTaps / (1024.0 * 1024.0);

    for (auto _ : state)
    {
        // Each prepare starts from delay memory that has been written all over.
        state.PauseTiming();
        player.play (blocksToFillTheDelayMemory);
        state.ResumeTiming();

        processor->prepareToPlay (sampleRate, blockSize);
    }
}

juce::MemoryBlock savedState (int numTaps, bool pitch)
{
    auto source = makeProcessor (numTaps, pitch);
    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    return saved;
}

/** Restores the state into the processor and waits for its taps; the time the host waits. */
double restore (MainPluginProcessor& processor, const juce::MemoryBlock& saved, int numTaps)
{
    const auto start = std::chrono::steady_clock::now();
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    if (! pumpUntil ([&] { return processor.getDelayLineList().getNumDelayLines() == numTaps; }))
        return -1.0;

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void restoreBenchmark (benchmark::State& state, int numTaps, bool pitch)
{
    ensureMessageThread();

    const auto saved = savedState (numTaps, pitch);
    auto processor = makeProcessor (4, pitch);

    for (auto _ : state)
    {
        const auto seconds = restore (*processor, saved, numTaps);

        if (seconds < 0.0)
        {
            state.SkipWithError ("the taps did not come back");
            return;
        }

        state.SetIterationTime (seconds);
        processor->getDelayLineList().removeAllDelayLines();

        // Each restore starts as the first one in a process would, without pages that malloc
        // kept from the last.
        malloc_trim (0);
    }
}

void firstPassBenchmark (benchmark::State& state, int numTaps)
{
    ensureMessageThread();

    const auto saved = savedState (numTaps, false);
    auto processor = makeProcessor (4, false);
    Player player (*processor);

    for (auto _ : state)
    {
        if (restore (*processor, saved, numTaps) < 0.0)
        {
            state.SkipWithError ("the taps did not come back");
            return;
        }

        const auto start = std::chrono::steady_clock::now();
        player.play (blocksToFillTheDelayMemory);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count()
                                / blocksToFillTheDelayMemory);

        processor->getDelayLineList().removeAllDelayLines();
        malloc_trim (0);
    }
}

const bool registered = [] {
    for (const auto pitch : { false, true })
        for (const auto numTaps : { 4, 64 })
        {
            const auto suffix = "/taps:" + std::to_string (numTaps) + (pitch ? "/pitch:on" : "/pitch:off");

            benchmark::RegisterBenchmark (("Prepare" + suffix).c_str(), [numTaps, pitch] (benchmark::State& state) {
                prepareBenchmark (state, numTaps, pitch);
            })->Unit (benchmark::kMillisecond)
                ->Iterations (5);

            benchmark::RegisterBenchmark (("Restore" + suffix).c_str(), [numTaps, pitch] (benchmark::State& state) {
                restoreBenchmark (state, numTaps, pitch);
            })->Unit (benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations (5);
        }

    benchmark::RegisterBenchmark ("FirstPass/taps:64/pitch:off", [] (benchmark::State& state) {
        firstPassBenchmark (state, 64);
    })->Unit (benchmark::kMicrosecond)
        ->UseManualTime()
        ->Iterations (3);

    return true;
}();
} // namespace
