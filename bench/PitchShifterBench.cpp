/*
 * Times a pitch shifter in steady state on a looping test signal. Configuration, input and buffers
 * are prepared outside the timed loop, and one lambda drives both warm-up and measured blocks, so
 * timing continues from the warmed-up state and read position. The registration runs each pairing
 * of channel count and transposition.
 */
#include <dsp/PitchShifter.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Real-time factor of one tap's shifter: seconds of audio per second of CPU, reported as the
    "realtime" counter. Arguments: channels, semitones. */
void pitchShifterRealTimeFactor (benchmark::State& state)
{
    const auto numChannels = (int) state.range (0);
    const auto semitones = (double) state.range (1);

    PitchShifter shifter;
    shifter.configure (numChannels, (int) (sampleRate * 0.1), (int) (sampleRate * 0.04), sampleRate, blockSize);
    shifter.setTransposeFactor ((float) std::pow (2.0, semitones / 12.0));

    // A second of programme-like input, cycled, so the stretcher never sees pure silence.
    const int cycle = (int) sampleRate;
    // The extra blockSize samples let a block starting near the cycle's end read on without
    // wrapping: position stays below 48000, so reads end before 48512.
    std::vector<std::vector<float>> input ((size_t) numChannels, std::vector<float> ((size_t) cycle + blockSize));
    unsigned seed = 1;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < cycle + blockSize; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double tone = std::sin (2.0 * std::numbers::pi * (220.0 + 110.0 * ch) * i / sampleRate);
            input[(size_t) ch][(size_t) i] = (float) (0.3 * tone + 0.05 * ((seed >> 8) / 16777216.0 - 0.5));
        }

    std::vector<std::vector<float>> output ((size_t) numChannels, std::vector<float> (blockSize));
    std::vector<const float*> in ((size_t) numChannels);
    std::vector<float*> out ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        out[(size_t) ch] = output[(size_t) ch].data();

    // Past the stretcher's start-up, which is lighter than its steady state.
    int position = 0;
    const auto advance = [&] {
        for (int ch = 0; ch < numChannels; ++ch)
            in[(size_t) ch] = input[(size_t) ch].data() + position;
        shifter.process (in.data(), out.data(), blockSize);
        // 48000 is not a multiple of 512, so position goes from 47616 to 128, not 0. The tones
        // complete whole periods in one second and continue smoothly across the wrap.
        position = (position + blockSize) % cycle;
    };
    for (int i = 0; i < 100; ++i)
        advance();

    for (auto _ : state)
    {
        advance();
        benchmark::DoNotOptimize (output[0][0]);
    }

    // kIsRate divides by the elapsed CPU time: 1000 blocks hold 10.67 s of audio, so 0.1 s of CPU
    // reports about 107.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel (std::to_string (numChannels) + " ch, " + std::to_string ((int) semitones) + " st");
}
} // namespace

BENCHMARK (pitchShifterRealTimeFactor)
    ->ArgNames ({ "channels", "semitones" })
    ->ArgsProduct ({ { 1, 2 }, { 0, 7, -12 } })
    ->Unit (benchmark::kMicrosecond);
