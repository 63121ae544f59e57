// Could taps of one pitch share a shifter? Four stereo taps of one music-like signal, each
// delayed and panned on its own, at +7 semitones, rendered three ways with the tap's shifter:
//
//   per tap        each tap through a shifter of its own, summed (what the taps do);
//   shared         the taps panned and summed first, then one shifter on the sum;
//   per tap, later each tap's own shifter again, with the whole input 100 samples (2 ms) later
//                  and the output taken 100 samples later to match: the same processing, only
//                  aligned differently with the shifter's analysis frames;
//   input shifted  one shifter on the input, before the taps; each tap delays and pans the
//                  shifted input (the delay and the shift swapped).
//
// Counters (left channel, after the first half second), each against "per tap":
//   shared_wave_dB, later_wave_dB   energy of the sample-by-sample difference, in dB of the
//                                   reference's energy;
//   shared_spec_dB, later_spec_dB   the same for magnitude spectrograms (4096-point Hann, hop 1024),
//                                   blind to phase;
//   input_*_dB                      the same three for "input shifted";
//   shared_band_dB, later_band_dB   RMS deviation of third-octave band levels (100 Hz ... 16 kHz)
//                                   over 16384-sample segments.
//
// Signals: "sustained", notes of eight harmonics decaying at 3/s (echoes of a note overlap);
// "percussive", the same notes decaying at 30/s plus short noise hits.

#include <dsp/PitchShifter.h>

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numSamples = 48000 * 4;
constexpr int numTaps = 4;
constexpr int settle = 24000;

std::vector<float> musicLike (double decayPerSecond, bool hits)
{
    std::vector<float> x (numSamples, 0.0f);
    const double notes[] { 220.0, 277.2, 329.6, 440.0, 392.0, 293.7, 246.9, 196.0 };
    constexpr int numNotes = 16;

    for (int note = 0; note < numNotes; ++note)
    {
        const auto start = note * numSamples / numNotes;

        for (int i = start; i < numSamples; ++i)
        {
            const auto t = (i - start) / sampleRate;
            const auto envelope = std::exp (-decayPerSecond * t);

            if (envelope < 1.0e-4)
                break;

            double s = 0.0;
            for (int h = 1; h <= 8; ++h)
                s += std::sin (2.0 * std::numbers::pi * notes[note % 8] * h * t) / h;

            x[(size_t) i] += (float) (0.2 * envelope * s);
        }
    }

    if (hits)
    {
        std::minstd_rand random (3);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

        for (int hit = 0; hit < 8; ++hit)
            for (int i = hit * numSamples / 8 + 1000, end = std::min (numSamples, i + 4800), start = i; i < end; ++i)
                x[(size_t) i] += 0.15f * (float) std::exp (-40.0 * (i - start) / sampleRate) * uniform (random);
    }

    return x;
}

/** Tap t: the signal delayed by 3000 + 7919 t samples, panned by its own gains. */
Channels tapSignal (const Channels& x, int tap, int offset);

Channels tapSignal (const std::vector<float>& x, int tap, int offset)
{
    return tapSignal (Channels { x, x }, tap, offset);
}

Channels tapSignal (const Channels& x, int tap, int offset)
{
    const auto delay = 3000 + tap * 7919 + offset;
    const auto left = 0.3f + 0.06f * (float) ((tap * 37) % 10);
    const auto right = 1.0f - 0.7f * left;
    Channels result (2, std::vector<float> (numSamples, 0.0f));

    for (int i = delay; i < numSamples; ++i)
    {
        result[0][(size_t) i] = left * x[0][(size_t) (i - delay)];
        result[1][(size_t) i] = right * x[1][(size_t) (i - delay)];
    }

    return result;
}

/** The tap's shifter (0.1 s block length) at +7 semitones; the output from offset on. */
Channels shift (const Channels& input, int offset)
{
    PitchShifter shifter;
    shifter.configure (2, 4800, 1920, sampleRate, blockSize);
    shifter.setTransposeFactor (std::pow (2.0f, 7.0f / 12.0f));
    Channels output (2, std::vector<float> (numSamples, 0.0f));

    for (int start = 0; start + blockSize <= numSamples; start += blockSize)
    {
        const float* in[] { input[0].data() + start, input[1].data() + start };
        float* out[] { output[0].data() + start, output[1].data() + start };
        shifter.process (in, out, blockSize);
    }

    for (auto& channel : output)
    {
        channel.erase (channel.begin(), channel.begin() + offset);
        channel.resize (numSamples, 0.0f);
    }

    return output;
}

void addInto (Channels& sum, const Channels& part)
{
    for (size_t ch = 0; ch < sum.size(); ++ch)
        for (size_t i = 0; i < sum[ch].size(); ++i)
            sum[ch][i] += part[ch][i];
}

double toDecibels (double ratio)
{
    return 10.0 * std::log10 (std::max (ratio, 1.0e-30));
}

double waveDifference (const std::vector<float>& reference, const std::vector<float>& test)
{
    double error = 0.0, energy = 0.0;

    // The end is left out: the later rendering misses its last 100 samples.
    for (int i = settle; i < numSamples - 1000; ++i)
    {
        const double d = test[(size_t) i] - reference[(size_t) i];
        error += d * d;
        energy += (double) reference[(size_t) i] * reference[(size_t) i];
    }

    return toDecibels (error / energy);
}

/** Magnitude spectra of Hann-windowed frames of the signal. */
std::vector<std::vector<float>> spectra (const std::vector<float>& x, int order, int hop)
{
    juce::dsp::FFT fft (order);
    const auto size = 1 << order;
    std::vector<std::vector<float>> frames;
    std::vector<float> frame ((size_t) (2 * size));

    for (int start = settle; start + size <= numSamples - 1000; start += hop)
    {
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = x[(size_t) (start + i)] * (float) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / size));

        std::fill (frame.begin() + size, frame.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        frames.emplace_back (frame.begin(), frame.begin() + size / 2);
    }

    return frames;
}

double spectrogramDifference (const std::vector<float>& reference, const std::vector<float>& test)
{
    const auto a = spectra (reference, 12, 1024);
    const auto b = spectra (test, 12, 1024);
    double error = 0.0, energy = 0.0;

    for (size_t f = 0; f < a.size(); ++f)
        for (size_t k = 0; k < a[f].size(); ++k)
        {
            const double d = a[f][k] - b[f][k];
            error += d * d;
            energy += (double) a[f][k] * a[f][k];
        }

    return toDecibels (error / energy);
}

double bandDeviation (const std::vector<float>& reference, const std::vector<float>& test)
{
    constexpr int order = 14;
    constexpr int size = 1 << order;
    const auto a = spectra (reference, order, size);
    const auto b = spectra (test, order, size);
    double sumOfSquares = 0.0;
    int count = 0;

    for (size_t f = 0; f < a.size(); ++f)
    {
        double peakBand = 0.0;
        std::vector<std::pair<double, double>> bands;

        for (double centre = 100.0; centre < 16000.0; centre *= std::pow (2.0, 1.0 / 3.0))
        {
            const auto first = (size_t) (centre / std::pow (2.0, 1.0 / 6.0) * size / sampleRate);
            const auto last = (size_t) (centre * std::pow (2.0, 1.0 / 6.0) * size / sampleRate);
            double pa = 0.0, pb = 0.0;

            for (auto k = first; k <= last; ++k)
            {
                pa += (double) a[f][k] * a[f][k];
                pb += (double) b[f][k] * b[f][k];
            }

            bands.emplace_back (pa, pb);
            peakBand = std::max (peakBand, pa);
        }

        // Bands more than 40 dB below the segment's loudest carry nothing one would hear.
        for (const auto& [pa, pb] : bands)
            if (pa > peakBand * 1.0e-4 && pb > 0.0)
            {
                const auto d = toDecibels (pb / pa);
                sumOfSquares += d * d;
                ++count;
            }
    }

    return std::sqrt (sumOfSquares / std::max (1, count));
}

void pitchSharingDifference (benchmark::State& state, double decayPerSecond, bool hits)
{
    const auto x = musicLike (decayPerSecond, hits);
    constexpr int laterBy = 100;

    for (auto _ : state)
    {
        Channels perTap (2, std::vector<float> (numSamples, 0.0f));
        Channels later = perTap;
        Channels sum = perTap;

        for (int tap = 0; tap < numTaps; ++tap)
        {
            const auto signal = tapSignal (x, tap, 0);
            addInto (perTap, shift (signal, 0));
            addInto (later, shift (tapSignal (x, tap, laterBy), laterBy));
            addInto (sum, signal);
        }

        const auto shared = shift (sum, 0);
        const auto shiftedInput = shift (Channels { x, x }, 0);
        Channels inputShifted (2, std::vector<float> (numSamples, 0.0f));

        for (int tap = 0; tap < numTaps; ++tap)
            addInto (inputShifted, tapSignal (shiftedInput, tap, 0));

        state.counters["shared_wave_dB"] = waveDifference (perTap[0], shared[0]);
        state.counters["later_wave_dB"] = waveDifference (perTap[0], later[0]);
        state.counters["shared_spec_dB"] = spectrogramDifference (perTap[0], shared[0]);
        state.counters["later_spec_dB"] = spectrogramDifference (perTap[0], later[0]);
        state.counters["input_wave_dB"] = waveDifference (perTap[0], inputShifted[0]);
        state.counters["input_spec_dB"] = spectrogramDifference (perTap[0], inputShifted[0]);
        state.counters["input_band_dB"] = bandDeviation (perTap[0], inputShifted[0]);
        state.counters["shared_band_dB"] = bandDeviation (perTap[0], shared[0]);
        state.counters["later_band_dB"] = bandDeviation (perTap[0], later[0]);
    }
}

BENCHMARK_CAPTURE (pitchSharingDifference, sustained, 3.0, false)->Name ("PitchSharing/sustained/taps:4/pitch:+7")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pitchSharingDifference, percussive, 30.0, true)->Name ("PitchSharing/percussive/taps:4/pitch:+7")->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
