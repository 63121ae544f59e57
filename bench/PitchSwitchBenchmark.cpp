// Pitch switched on with many taps, as a host plays: what the message thread spends on it, what
// each block costs the audio thread while the taps go over to their shifted sound, and what is
// kept ready for it. Stereo at 48 kHz in 512-sample blocks (10.67 ms each), 64 taps over four
// bars, every tap at +7 semitones.
//
//   MessageThread/restore/taps:64/pitch:on   the message thread's CPU time from the restore of a
//                                            64-tap state with pitch on until every tap is back and
//                                            the latency is reported (the editor freezes that long);
//   MessageThread/switch/taps:64             the same from switching pitch on (the parameter's
//                                            callback on the message thread) to the latency reported;
//   SwitchOn/taps:64/stereo>7.1.4            processBlock on an audio thread of its own, paced at
//                                            real time while the message thread runs its loop, from
//                                            the block that switches pitch on (as automation does)
//                                            for four seconds;
//   Ready/taps:64/pitch:off                  what is kept ready while pitch is off, so that switching
//                                            it on needs nothing more, and with pitch on.
//
// Counters: block_median_us, block_p99_us, block_max_us (the blocks' wall time), cpu_p99_us (the
// audio thread's CPU time for a block), p99_of_budget (block_p99_us over the 10.67 ms a block
// lasts); MiB_ready (resident memory of what pitch holds for taps all at one pitch, beyond what
// the same taps hold at 0 semitones with pitch off), MiB_per_pitch (each further pitch among them).

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace bench_support;
using CS = juce::AudioChannelSet;

constexpr int numTaps = 64;
constexpr double blockSeconds = blockSize / sampleRate;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

/** numPitches: the taps at +7, or over that many pitches from +7 down in steps of one semitone
    (0: every tap at 0 semitones). */
std::unique_ptr<MainPluginProcessor> makeProcessor (const CS& output, bool pitch, int numPitches = 1)
{
    auto processor = std::make_unique<MainPluginProcessor>();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (CS::stereo());
    buses.outputBuses.add (output);
    processor->setBusesLayout (buses);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    auto& list = processor->getDelayLineList();
    pumpUntil ([&] { return list.getNumDelayLines() == 4; });
    list.removeAllDelayLines();
    setGlobal (*processor, flat::ParameterType::Pitch, 7.0f);

    if (pitch)
        setGlobal (*processor, flat::ParameterType::PitchEnabled, 1.0f);

    const auto* pitchParameter = findParameterOfType<MainParameter> (processor->getParameters(), flat::ParameterType::Pitch);

    for (int i = 0; i < numTaps; ++i)
    {
        const auto bars = 4.0 * (i + 1) / numTaps;

        if (numPitches == 1)
            list.addDelayLineAtPosition (bars);
        else
            list.addDelayLineAtPosition (bars, flat::ParameterType::Pitch, pitchParameter->convertTo0to1 (numPitches == 0 ? 0.0f : 7.0f - static_cast<float> (i % numPitches)));
    }

    pumpUntil ([&] { return processor->getLatencySamples() == (pitch ? 4800 : 0); });
    return processor;
}

double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[std::min (values.size() - 1, static_cast<size_t> (p * static_cast<double> (values.size())))];
}

void restoreBenchmark (benchmark::State& state)
{
    ensureMessageThread();

    juce::MemoryBlock saved;
    makeProcessor (CS::stereo(), true)->getStateInformation (saved);

    for (auto _ : state)
    {
        auto processor = makeProcessor (CS::stereo(), false);
        const auto start = threadCpuSeconds();
        processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        if (! pumpUntil ([&] { return processor->getDelayLineList().getNumDelayLines() == numTaps && processor->getLatencySamples() == 4800; }))
        {
            state.SkipWithError ("the taps did not come back");
            return;
        }

        state.SetIterationTime (threadCpuSeconds() - start);
    }
}

void switchMessageBenchmark (benchmark::State& state)
{
    ensureMessageThread();

    for (auto _ : state)
    {
        auto processor = makeProcessor (CS::stereo(), false);

        const auto start = threadCpuSeconds();
        setGlobal (*processor, flat::ParameterType::PitchEnabled, 1.0f);

        if (! pumpUntil ([&] { return processor->getLatencySamples() == 4800; }))
        {
            state.SkipWithError ("the latency was not reported");
            return;
        }

        // What the switch still brings to the message thread once the taps sound shifted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        state.SetIterationTime (threadCpuSeconds() - start);
    }
}

/** Noise through the processor, block by block, as a transport plays. */
class Player
{
public:
    Player (MainPluginProcessor& p, int numChannels) : processor (p), buffer (numChannels, blockSize)
    {
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
    }

    void play()
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, noise, ch, 0, blockSize);
        processor.processBlock (buffer, midi);
    }

private:
    MainPluginProcessor& processor;
    juce::AudioBuffer<float> noise { 2, blockSize };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void switchOnBenchmark (benchmark::State& state)
{
    ensureMessageThread();

    for (auto _ : state)
    {
        auto processor = makeProcessor (CS::create7point1point4(), false);
        Player player (*processor, 12);

        // The delay memory full, as after a while of playing.
        for (int i = 0; i < blocksToFillTheDelayMemory; ++i)
            player.play();

        auto* pitchSwitch = findParameterOfType (processor->getParameters(), flat::ParameterType::PitchEnabled);
        const auto numBlocks = static_cast<int> (4.0 / blockSeconds);
        std::vector<double> wall, cpu;
        std::atomic<bool> done { false };

        std::thread audio ([&] {
            auto deadline = std::chrono::steady_clock::now();

            for (int i = -static_cast<int> (1.0 / blockSeconds); i < numBlocks; ++i)
            {
                deadline += std::chrono::microseconds (static_cast<int> (blockSeconds * 1.0e6));
                std::this_thread::sleep_until (deadline);

                if (i == 0)
                    pitchSwitch->setValue (1.0f);

                const auto startWall = std::chrono::steady_clock::now();
                const auto startCpu = threadCpuSeconds();
                player.play();

                if (i >= 0)
                {
                    cpu.push_back (threadCpuSeconds() - startCpu);
                    wall.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - startWall).count());
                }
            }

            done = true;
        });

        pumpUntil ([&] { return done.load(); });
        audio.join();

        const auto p99 = percentile (wall, 0.99);
        state.SetIterationTime (percentile (wall, 0.5));
        state.counters["block_median_us"] = 1.0e6 * percentile (wall, 0.5);
        state.counters["block_p99_us"] = 1.0e6 * p99;
        state.counters["block_max_us"] = 1.0e6 * percentile (wall, 1.0);
        state.counters["cpu_p99_us"] = 1.0e6 * percentile (cpu, 0.99);
        state.counters["p99_of_budget"] = p99 / blockSeconds;
    }
}

void readyBenchmark (benchmark::State& state, bool pitch)
{
    ensureMessageThread();

    for (auto _ : state)
    {
        // What the taps hold themselves, at 0 semitones and pitch off: nothing to keep ready.
        auto before = residentBytes();
        auto processor = makeProcessor (CS::stereo(), false, 0);
        const auto taps = residentBytes() - before;
        processor.reset();

        std::array<double, 2> ready {};

        for (const auto numPitches : { 1, 4 })
        {
            before = residentBytes();
            processor = makeProcessor (CS::stereo(), pitch, numPitches);
            ready[numPitches == 1 ? 0 : 1] = residentBytes() - before - taps;
            processor.reset();
        }

        state.counters["MiB_ready"] = ready[0] / (1024.0 * 1024.0);
        state.counters["MiB_per_pitch"] = (ready[1] - ready[0]) / 3.0 / (1024.0 * 1024.0);
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark ("MessageThread/restore/taps:64/pitch:on", restoreBenchmark)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
    benchmark::RegisterBenchmark ("MessageThread/switch/taps:64", switchMessageBenchmark)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
    benchmark::RegisterBenchmark ("SwitchOn/taps:64/stereo>7.1.4", switchOnBenchmark)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (3);

    for (const auto pitch : { false, true })
        benchmark::RegisterBenchmark (pitch ? "Ready/taps:64/pitch:on" : "Ready/taps:64/pitch:off", [pitch] (benchmark::State& state) {
            readyBenchmark (state, pitch);
        })->Iterations (1);
    return true;
}();
} // namespace
