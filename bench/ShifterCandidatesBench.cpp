// What one stereo pitch shifter costs per 512-sample block at 48 kHz, for each shifter we weigh
// for the taps (ShifterCandidates.h): Rubber Band R3 with the tap's options, Rubber Band R2 at
// high speed, SoundTouch's setPitch at its defaults and with 30/12/8 ms sequences, the
// plug-in's PitchShifter as it is in the tree, and R3 with its standard window.
//
//   ShifterCandidates/<candidate>/pitch:+7      steady at +7 semitones;
//   ShifterCandidates/<candidate>/pitch:moving  a new transposition every block (+5 to +9
//                                               semitones and back every two seconds), as
//                                               automation gives it.
//
// The input is the sound check's chord, voice and drums together (PitchTestSignals.h), looped.
// Each block is timed on its own (wall clock: pin the run to a core), so the shifters that
// deliver in bursts show it: counters mean_us, median_us, p99_us and max_us per block,
// realtime (seconds of audio per second spent, from the mean) and latency (the delay the
// candidate states for its output stream, in samples; SoundTouch and Rubber Band then need
// more to hand out whole blocks, which tools/pitch-sound measures).
//
// SoundTouch's moving case allocates on the audio thread on every block: setPitch ->
// RateTransposer::setRate -> AAFilter::setCutoffFreq -> AAFilter::calculateCoeffs, which
// new[]s its work arrays and passes the result to FIRFilter::setCoefficients, which delete[]s
// and new[]s the filter's coefficients. The time of those allocations is in its figures; a
// tap could not use that path as it is.

#include "PitchTestSignals.h"
#include "ShifterCandidates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using shifter_candidates::Kind;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int warmUpBlocks = 200;
constexpr int measuredBlocks = 3000;
constexpr double blocksPerSweep = 2.0 * sampleRate / blockSize;

const pitch_signals::Channels& musicLikeInput()
{
    static const auto mix = [] {
        auto channels = pitch_signals::makeMix (sampleRate);
        // Whole blocks, so the loop never reads past the end.
        for (auto& channel : channels)
            channel.resize (channel.size() / blockSize * blockSize);
        return channels;
    }();
    return mix;
}

double semitonesAt (bool moving, int block)
{
    return moving ? 7.0 + 2.0 * std::sin (2.0 * std::numbers::pi * block / blocksPerSweep) : 7.0;
}

void shifterCandidateCost (benchmark::State& state, Kind kind, bool moving)
{
    const auto& input = musicLikeInput();
    const auto cycle = (int) input[0].size();
    auto candidate = shifter_candidates::makeCandidate (kind, numChannels, sampleRate, blockSize, 7.0);

    // The bursts of SoundTouch reach a few thousand samples; what does not fit waits.
    constexpr int outputCapacity = 16384;
    std::vector<std::vector<float>> output (numChannels, std::vector<float> (outputCapacity));
    const float* in[numChannels];
    float* out[numChannels] { output[0].data(), output[1].data() };

    int position = 0;
    int block = 0;
    const auto runBlock = [&] {
        for (int ch = 0; ch < numChannels; ++ch)
            in[ch] = input[(size_t) ch].data() + position;

        if (moving)
            candidate->setSemitones (semitonesAt (true, block));

        candidate->process (in, blockSize, out, outputCapacity);
        position = (position + blockSize) % cycle;
        ++block;
    };

    // Past the start, where the libraries fill their buffers and are cheaper than later.
    for (int i = 0; i < warmUpBlocks; ++i)
        runBlock();

    std::vector<double> microseconds;
    microseconds.reserve ((size_t) state.max_iterations);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        runBlock();
        const auto end = std::chrono::steady_clock::now();

        const std::chrono::duration<double> elapsed = end - start;
        state.SetIterationTime (elapsed.count());
        microseconds.push_back (elapsed.count() * 1e6);
        benchmark::DoNotOptimize (output[0][0]);
    }

    std::sort (microseconds.begin(), microseconds.end());
    const auto count = (double) microseconds.size();
    double sum = 0.0;
    for (double value : microseconds)
        sum += value;
    const double mean = sum / count;
    const auto at = [&] (double fraction) { return microseconds[(size_t) std::min (count - 1.0, std::floor (fraction * (count - 1.0)))]; };

    state.counters["mean_us"] = mean;
    state.counters["median_us"] = at (0.5);
    state.counters["p99_us"] = at (0.99);
    state.counters["max_us"] = microseconds.back();
    state.counters["realtime"] = blockSize / sampleRate * 1e6 / mean;
    state.counters["latency"] = candidate->getReportedLatency();
    state.SetLabel (shifter_candidates::getDescription (kind));
}

const bool registered = [] {
    for (auto kind : shifter_candidates::allKinds)
        for (bool moving : { false, true })
        {
            const auto name = std::string ("ShifterCandidates/") + shifter_candidates::getId (kind) + (moving ? "/pitch:moving" : "/pitch:+7");
            benchmark::RegisterBenchmark (name.c_str(), shifterCandidateCost, kind, moving)
                ->UseManualTime()
                ->Iterations (measuredBlocks)
                ->Unit (benchmark::kMicrosecond);
        }
    return true;
}();
} // namespace
