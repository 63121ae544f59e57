#include "ResidualGrains.h"

#include "BandLimitedReader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
} // namespace

void ResidualGrains::prepare (double sampleRate, int lookaheadSamples, int maximumChannels)
{
    const auto samples = [sampleRate] (double seconds) { return std::max (1, static_cast<int> (std::lround (seconds * sampleRate))); };

    // 40 ms grains, a new one every 20 ms: short enough to keep up with the input at an octave
    // down, long enough that noise through them does not flutter.
    grainLength = samples (0.04);
    crossfade = grainLength / 2;
    onsetFade = samples (0.003);
    attackFade = samples (0.00025);
    lookahead = std::max (0, lookaheadSamples);
    matchLength = samples (0.008);
    searchRange = samples (0.015);

    fadeCurve.resize (static_cast<size_t> (crossfade));

    for (int i = 0; i < crossfade; ++i)
        fadeCurve[static_cast<size_t> (i)] = static_cast<float> (std::sin (0.5 * std::numbers::pi * (i + 0.5) / crossfade));

    band_limited_reader::prepare();
    reference.assign (static_cast<size_t> (matchLength), 0.0f);
    candidates.assign (static_cast<size_t> (searchRange + 2 * matchLength + 8), 0.0f);
    (void) maximumChannels;
    reset();
}

void ResidualGrains::reset() noexcept
{
    entering = {};
    leaving = {};
    nextStart = 0;
    renderedUpTo = -1;
}

std::int64_t ResidualGrains::alignedStart (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t time, float speed) noexcept
{
    // The latest start whose reads stay within what is known of the residual.
    const auto span = static_cast<std::int64_t> (std::ceil (speed * static_cast<float> (matchLength))) + band_limited_reader::reachAhead + 1;
    const auto latest = std::min (time, time + lookahead - span);

    if (! leaving.active)
        return latest;

    const auto earliest = latest - searchRange;
    const auto mono = [rings, ringMask, numChannels] (std::int64_t at) {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += rings[ch][at & ringMask];
        return sum;
    };

    // What the leaving grain would go on to play, every fourth sample.
    constexpr int every = 4;
    const auto points = matchLength / every;

    for (int i = 0; i < points; ++i)
        reference[static_cast<size_t> (i)] = mono (static_cast<std::int64_t> (leaving.read + speed * static_cast<float> (i * every)));

    const auto score = [&] (std::int64_t start) {
        double product = 0.0, energy = 1.0e-20;
        for (int i = 0; i < points; ++i)
        {
            const auto value = mono (start + static_cast<std::int64_t> (speed * static_cast<float> (i * every)));
            product += static_cast<double> (reference[static_cast<size_t> (i)]) * value;
            energy += static_cast<double> (value) * value;
        }
        return product / std::sqrt (energy);
    };

    // Coarsely, then to the sample around the best.
    auto best = latest;
    auto bestScore = score (latest);

    for (auto start = latest - every; start >= earliest; start -= every)
        if (const auto s = score (start); s > bestScore)
        {
            bestScore = s;
            best = start;
        }

    const auto coarse = best;

    for (auto start = coarse - every + 1; start < coarse + every && start <= latest; ++start)
        if (const auto s = score (start); start != coarse && s > bestScore)
        {
            bestScore = s;
            best = start;
        }

    return best;
}

void ResidualGrains::startGrain (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t time, float speed, bool onset) noexcept
{
    const auto start = onset ? time : alignedStart (rings, ringMask, numChannels, time, speed);

    leaving = entering;
    leaving.age = 0;
    leaving.fade = onset ? onsetFade : crossfade;

    entering.read = static_cast<double> (start);
    entering.age = 0;
    entering.fade = onset ? attackFade : crossfade;
    entering.active = true;
    nextStart = time + crossfade;
}

void ResidualGrains::render (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t firstTime, int numSamples, float factor,
                             OnsetDetector& onsets, const float* weight, float* const* output) noexcept
{
    // Upwards the residual is never asked for but while the last frames from below fade out:
    // then it plays at its own speed, since what lies ahead is not known yet.
    const auto speed = std::min (1.0f, factor);
    const auto curve = [this] (int position, int length) {
        return fadeCurve[static_cast<size_t> (std::min (crossfade - 1, static_cast<int> (static_cast<std::int64_t> (position) * crossfade / length)))];
    };

    // After a stretch unheard, the grains start again where the residual is.
    if (firstTime != renderedUpTo)
        reset();

    renderedUpTo = firstTime + numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto time = firstTime + i;
        const auto onset = onsets.takeOnsetsUpTo (time);

        if (onset || time >= nextStart || ! entering.active)
            startGrain (rings, ringMask, numChannels, time, speed, onset);

        const auto gainIn = entering.age < entering.fade ? curve (entering.age, entering.fade) : 1.0f;
        const auto gainOut = leaving.active && leaving.age < leaving.fade ? curve (leaving.fade - 1 - leaving.age, leaving.fade) : 0.0f;
        const auto w = weight[i];

        if (w > 0.0f)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto value = gainIn * band_limited_reader::read (rings[ch], ringMask, entering.read);

                if (gainOut > 0.0f)
                    value += gainOut * band_limited_reader::read (rings[ch], ringMask, leaving.read);

                output[ch][i] += w * value;
            }
        }

        entering.read += speed;
        ++entering.age;

        if (leaving.active)
        {
            leaving.read += speed;
            leaving.active = ++leaving.age < leaving.fade;
        }
    }
}
