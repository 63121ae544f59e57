#include "BandLimitedInterpolator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr int phases = 128;
constexpr int numBands = 13;
constexpr int maximumTaps = 2 * BandLimitedInterpolator::zeroCrossings * 2;

// Where the pass band ends, as a part of the Nyquist frequency of the speed read at: a little
// short of it, so that the Kaiser window's transition lies mostly below Nyquist.
constexpr double cutoff = 0.92;
constexpr double kaiserBeta = 8.0;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 50 && term > 1.0e-12 * sum; ++k)
    {
        const auto half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }

    return sum;
}

/** The kernel at x samples (of the band's own rate) from the position. */
double kernel (double x)
{
    constexpr double width = BandLimitedInterpolator::zeroCrossings;

    if (std::abs (x) >= width)
        return 0.0;

    const auto arg = std::numbers::pi * cutoff * x;
    const auto sinc = x == 0.0 ? 1.0 : std::sin (arg) / arg;
    const auto r = x / width;
    return cutoff * sinc * besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / besselI0 (kaiserBeta);
}

} // namespace

struct BandLimitedInterpolator::Band
{
    int reach = 0;
    int taps = 0;
    // (phases + 1) rows of taps weights: row p is the kernel for a fraction of p / phases.
    std::vector<float> weights;
};

namespace
{
using Band = BandLimitedInterpolator::Band;

struct Tables
{
    std::array<Band, numBands> bands;

    Tables()
    {
        for (int b = 0; b < numBands; ++b)
        {
            auto& band = bands[static_cast<size_t> (b)];
            const auto scale = std::pow (2.0, -b / 12.0);
            band.reach = static_cast<int> (std::ceil (BandLimitedInterpolator::zeroCrossings / scale));
            band.taps = 2 * band.reach;
            band.weights.resize (static_cast<size_t> ((phases + 1) * band.taps));

            for (int p = 0; p <= phases; ++p)
            {
                const auto fraction = static_cast<double> (p) / phases;
                auto* row = band.weights.data() + p * band.taps;
                double sum = 0.0;
                std::array<double, maximumTaps> values {};

                for (int j = 0; j < band.taps; ++j)
                {
                    // Tap j reads the sample at whole + 1 - reach + j.
                    const auto offset = (1 - band.reach + j) - fraction;
                    values[static_cast<size_t> (j)] = scale * kernel (offset * scale);
                    sum += values[static_cast<size_t> (j)];
                }

                // Every phase passes a constant unchanged: no ripple at the rate of the reads.
                for (int j = 0; j < band.taps; ++j)
                    row[j] = static_cast<float> (values[static_cast<size_t> (j)] / sum);
            }
        }
    }
};

const Tables& getTables()
{
    static const Tables tables;
    return tables;
}

const Band& bandFor (float speed) noexcept
{
    const auto& tables = getTables();

    if (! (speed > 1.0f))
        return tables.bands[0];

    // Up to a semitone narrower than the speed calls for, never wider.
    const auto semitones = 12.0f * std::log2 (std::min (speed, BandLimitedInterpolator::maximumSpeed));
    const auto b = std::clamp (static_cast<int> (std::ceil (semitones - 1.0e-3f)), 0, numBands - 1);
    return tables.bands[static_cast<size_t> (b)];
}

/** The weights of a read, interpolated between the two nearest phases. */
const float* weightsFor (const Band& band, float fraction, float* scratch) noexcept
{
    const auto position = std::clamp (fraction, 0.0f, 1.0f) * static_cast<float> (phases);
    const auto p = std::min (static_cast<int> (position), phases - 1);
    const auto a = position - static_cast<float> (p);
    const auto* lower = band.weights.data() + p * band.taps;
    const auto* upper = lower + band.taps;

    for (int j = 0; j < band.taps; ++j)
        scratch[j] = lower[j] + a * (upper[j] - lower[j]);

    return scratch;
}

float dot (const float* ring, std::int64_t mask, std::int64_t first, const float* weights, int taps) noexcept
{
    const auto start = first & mask;
    float sum = 0.0f;

    if (start + taps <= mask + 1)
    {
        const auto* samples = ring + start;

        for (int j = 0; j < taps; ++j)
            sum += weights[j] * samples[j];

        return sum;
    }

    for (int j = 0; j < taps; ++j)
        sum += weights[j] * ring[(first + j) & mask];

    return sum;
}
} // namespace

BandLimitedInterpolator::BandLimitedInterpolator()
{
    setSpeed (1.0f);
}

void BandLimitedInterpolator::setSpeed (float newSpeed) noexcept
{
    if (newSpeed == speed && band != nullptr)
        return;

    speed = newSpeed;
    band = &bandFor (newSpeed);
}

int BandLimitedInterpolator::getReach() const noexcept
{
    return band->reach;
}

void BandLimitedInterpolator::read (const float* const* rings, int numRings, std::int64_t mask, std::int64_t whole, float fraction, float* results) const noexcept
{
    const auto& kernelBand = *band;
    float scratch[maximumTaps];
    const auto* weights = weightsFor (kernelBand, fraction, scratch);
    const auto first = whole + 1 - kernelBand.reach;

    for (int ch = 0; ch < numRings; ++ch)
        results[ch] = dot (rings[ch], mask, first, weights, kernelBand.taps);
}
