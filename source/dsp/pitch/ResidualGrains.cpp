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

    // At the factor's own speed the grains are 40 ms long, a new one every 20 ms, and longer by
    // as much as they play lower: an octave down, the lowest notes of a drum still find whole
    // periods to splice.
    baseCrossfade = samples (0.02);
    baseMatch = samples (0.008);
    baseSearch = samples (0.015);
    onsetFade = samples (0.003);
    attackFade = samples (0.00025);
    lookahead = std::max (0, lookaheadSamples);
    setSpeed (1.0f);

    const auto longest = 2 * baseCrossfade;
    fadeCurve.resize (static_cast<size_t> (longest));

    for (int i = 0; i < longest; ++i)
        fadeCurve[static_cast<size_t> (i)] = static_cast<float> (std::sin (0.5 * std::numbers::pi * (i + 0.5) / longest));

    band_limited_reader::prepare();
    reference.assign (static_cast<size_t> (2 * baseMatch), 0.0f);
    (void) maximumChannels;
    reset();
}

void ResidualGrains::setSpeed (float speed) noexcept
{
    const auto stretch = 1.0f / std::clamp (speed, 0.5f, 1.0f);
    crossfade = static_cast<int> (static_cast<float> (baseCrossfade) * stretch);
    matchLength = baseMatch;
    searchRange = baseSearch;
}

void ResidualGrains::reset() noexcept
{
    entering = {};
    leaving = {};
    nextStart = 0;
    renderedUpTo = -1;
}

std::int64_t ResidualGrains::alignedStart (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t time, float speed, const Beside& beside) noexcept
{
    // The latest start whose reads stay within what is known of the residual.
    const auto span = static_cast<std::int64_t> (std::ceil (speed * static_cast<float> (matchLength))) + band_limited_reader::reachAhead + 1;
    const auto latest = std::min (time, time + lookahead - span);

    // What is playing now is what the new grain must continue.
    if (! entering.active)
        return latest;

    const auto earliest = latest - searchRange;
    const auto mono = [rings, ringMask, numChannels] (std::int64_t at) {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += rings[ch][at & ringMask];
        return sum;
    };

    // What the playing grain would go on to play, every fourth sample, and what plays beside it.
    constexpr int every = 4;
    const auto points = matchLength / every;

    for (int i = 0; i < points; ++i)
    {
        auto value = mono (static_cast<std::int64_t> (entering.read + speed * static_cast<float> (i * every)));

        for (int ch = 0; beside.rings != nullptr && ch < numChannels; ++ch)
            value += beside.rings[ch][(time + beside.offset + i * every) & beside.mask];

        reference[static_cast<size_t> (i)] = value;
    }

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

    // Coarsely, then to the sample around the best. Of starts nearly as good, the latest: the
    // less the grains lag, the closer they stay to what the frames play beside them.
    auto best = latest;
    auto bestScore = score (latest);

    for (auto start = latest - every; start >= earliest; start -= every)
        if (const auto s = score (start); s > bestScore * (bestScore > 0.0 ? 1.05 : 0.95))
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

    // How alike the two grains are decides how they cross: alike (a tone), their amplitudes
    // sum to one; unrelated (noise), their powers do.
    double referenceEnergy = 1.0e-20;

    for (int i = 0; i < points; ++i)
        referenceEnergy += static_cast<double> (reference[static_cast<size_t> (i)]) * reference[static_cast<size_t> (i)];

    likeness = static_cast<float> (std::clamp (bestScore / std::sqrt (referenceEnergy), 0.0, 1.0));
    return best;
}

void ResidualGrains::startGrain (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t time, float speed, bool onset, const Beside& beside) noexcept
{
    setSpeed (speed);
    likeness = 0.0f;
    const auto start = onset ? time : alignedStart (rings, ringMask, numChannels, time, speed, beside);

    leaving = entering;
    leaving.age = 0;
    leaving.fade = onset ? onsetFade : crossfade;

    entering.read = static_cast<double> (start);
    entering.age = 0;
    entering.fade = onset ? attackFade : crossfade;
    entering.active = true;
    nextStart = time + crossfade;
}

void ResidualGrains::render (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t firstTime, int numSamples, float factor, OnsetDetector& onsets, const Beside& beside, const float* weight, float* const* output) noexcept
{
    // Upwards the residual is never asked for but while the last frames from below fade out:
    // then it plays at its own speed, since what lies ahead is not known yet.
    const auto speed = std::min (1.0f, factor);
    const auto curveLength = static_cast<int> (fadeCurve.size());
    const auto curve = [this, curveLength] (int position, int length) {
        return fadeCurve[static_cast<size_t> (std::min (curveLength - 1, static_cast<int> (static_cast<std::int64_t> (position) * curveLength / length)))];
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
            startGrain (rings, ringMask, numChannels, time, speed, onset, beside);

        auto gainIn = entering.age < entering.fade ? curve (entering.age, entering.fade) : 1.0f;
        auto gainOut = leaving.active && leaving.age < leaving.fade ? curve (leaving.fade - 1 - leaving.age, leaving.fade) : 0.0f;

        if (gainOut > 0.0f)
        {
            const auto norm = 1.0f / std::sqrt (gainIn * gainIn + gainOut * gainOut + 2.0f * likeness * gainIn * gainOut);
            gainIn *= norm;
            gainOut *= norm;
        }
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
