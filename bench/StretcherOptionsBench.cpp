/*
 * Times Rubber Band's real-time stretcher under a table of option sets, one benchmark run per
 * table entry. Each run builds its own stretcher and a synthetic stereo input, then pushes blocks
 * through a process-and-drain step. That step runs untimed first, then once per timed iteration,
 * carrying the read position and the stretcher's state across. The results are the time per block,
 * a realtime counter and a label with the option set's name and start delay.
 */
#include <rubberband/RubberBandStretcher.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using RubberBand::RubberBandStretcher;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

struct OptionSet
{
    const char* name;
    RubberBandStretcher::Options options;
};

// The first is what the tap's shifter uses; the others are the cheaper settings Rubber Band offers.
const std::array<OptionSet, 7> optionSets { {
    { "R3 short window, high consistency (the tap's)", RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionWindowShort | RubberBandStretcher::OptionPitchHighConsistency },
    { "R3 short window, high speed", RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionWindowShort | RubberBandStretcher::OptionPitchHighSpeed },
    { "R2 high consistency", RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighConsistency },
    { "R2 high speed", RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighSpeed },
    { "R2 high speed, short window", RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighSpeed | RubberBandStretcher::OptionWindowShort },
    { "R2 high speed, crisp transients", RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighSpeed | RubberBandStretcher::OptionTransientsCrisp },
    { "R2 high speed, smooth, independent phase", RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighSpeed | RubberBandStretcher::OptionTransientsSmooth | RubberBandStretcher::OptionPhaseIndependent },
} };

/** Cost of one stereo stretcher fed 512-frame blocks at +7 semitones, for each option set: what
    one pitched tap pays per block, and what a cheaper setting would save. Argument: the index
    into optionSets. */
void stretcherOptionsPerBlock (benchmark::State& state)
{
    const auto& set = optionSets[(size_t) state.range (0)];
    // With threading off, all of the stretcher's work runs on the calling thread, so the measured
    // time includes it.
    const auto options = RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever
        | RubberBandStretcher::OptionFormantShifted | RubberBandStretcher::OptionChannelsTogether | set.options;

    // Time ratio 1.0 keeps the duration; the pitch scale is 2^(7/12), about 1.498.
    RubberBandStretcher stretcher ((size_t) sampleRate, (size_t) numChannels, options, 1.0, std::pow (2.0, 7.0 / 12.0));
    stretcher.setMaxProcessSize ((size_t) blockSize);

    // One second holds whole periods of both tones (220 and 330 Hz), so they loop without a click.
    // The extra block is needed because 48000 is no multiple of 512: a read from position 47616
    // runs to 48127, and the next starts at 128.
    const int cycle = (int) sampleRate;
    std::vector<std::vector<float>> input ((size_t) numChannels, std::vector<float> ((size_t) cycle + blockSize));
    unsigned seed = 1;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < cycle + blockSize; ++i)
        {
            // The fixed seed gives every option set the same input. The top 24 bits, scaled to
            // 0..1 and centred, add noise within ±0.025.
            seed = seed * 1664525u + 1013904223u;
            const double tone = std::sin (2.0 * std::numbers::pi * (220.0 + 110.0 * ch) * i / sampleRate);
            input[(size_t) ch][(size_t) i] = (float) (0.3 * tone + 0.05 * ((seed >> 8) / 16777216.0 - 0.5));
        }

    std::vector<std::vector<float>> output ((size_t) numChannels, std::vector<float> (4 * blockSize));
    std::vector<const float*> in ((size_t) numChannels);
    std::vector<float*> out ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        out[(size_t) ch] = output[(size_t) ch].data();

    int position = 0;
    const auto advance = [&] {
        for (int ch = 0; ch < numChannels; ++ch)
            in[(size_t) ch] = input[(size_t) ch].data() + position;
        stretcher.process (in.data(), (size_t) blockSize, false);

        // Drained fully so output cannot pile up inside the stretcher; each retrieve takes at most
        // 2048 frames and overwrites the last.
        for (auto available = stretcher.available(); available > 0; available = stretcher.available())
            stretcher.retrieve (out.data(), std::min ((size_t) available, (size_t) (4 * blockSize)));

        position = (position + blockSize) % cycle;
    };

    // 100 blocks are about 1.07 seconds of audio.
    for (int i = 0; i < 100; ++i)
        advance();

    for (auto _ : state)
    {
        advance();
        benchmark::DoNotOptimize (output[0][0]);
    }

    // kIsRate divides the audio seconds by the time spent: at 100 µs per 10.67 ms block, about
    // 107.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel (std::string (set.name) + ", latency " + std::to_string (stretcher.getStartDelay()));
}
} // namespace

// DenseRange includes its upper end, hence the minus one.
BENCHMARK (stretcherOptionsPerBlock)
    ->ArgName ("options")
    ->DenseRange (0, (int) optionSets.size() - 1)
    ->Unit (benchmark::kMicrosecond);
