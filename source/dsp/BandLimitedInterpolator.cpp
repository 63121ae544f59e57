#include "BandLimitedInterpolator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <xmmintrin.h>
 #define ORMELT_INTERPOLATOR_SSE 1
#else
 #define ORMELT_INTERPOLATOR_SSE 0
#endif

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
    // The kernel's taps, padded with zero weights to a multiple of four, so that a read sums
    // four lanes at once.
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
            band.taps = (2 * band.reach + 3) / 4 * 4;
            band.weights.resize (static_cast<size_t> ((phases + 1) * band.taps));

            for (int p = 0; p <= phases; ++p)
            {
                const auto fraction = static_cast<double> (p) / phases;
                auto* row = band.weights.data() + p * band.taps;
                double sum = 0.0;
                std::array<double, maximumTaps> values {};

                for (int j = 0; j < 2 * band.reach; ++j)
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

#if ORMELT_INTERPOLATOR_SSE
inline float sumLanes (__m128 lanes) noexcept
{
    // (0 + 2) + (1 + 3), as the portable code adds them.
    const auto pairs = _mm_add_ps (lanes, _mm_movehl_ps (lanes, lanes));
    return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
}
#endif

/** One read of numRings (one or two) rings: the kernel for the fraction, interpolated between
    the two nearest phases, four taps at a time (the taps are a multiple of four), each four
    weights applied to every ring before the next four are made, into four lanes of sums per
    ring: a single running sum would have to add one product at a time. */
template <int numRings>
void readRings (const Band& band, const float* const* rings, std::int64_t mask, std::int64_t first, float fraction, float* results) noexcept
{
    const auto position = std::clamp (fraction, 0.0f, 1.0f) * static_cast<float> (phases);
    const auto p = std::min (static_cast<int> (position), phases - 1);
    const auto a = position - static_cast<float> (p);
    const float* lower = band.weights.data() + p * band.taps;
    const float* upper = lower + band.taps;
    const auto start = first & mask;

    // Near the end of the ring the taps wrap: gathered into one piece first.
    float gathered[numRings][maximumTaps];
    const float* samples[numRings];

    for (int ch = 0; ch < numRings; ++ch)
    {
        if (start + band.taps <= mask + 1)
        {
            samples[ch] = rings[ch] + start;
        }
        else
        {
            for (int j = 0; j < band.taps; ++j)
                gathered[ch][j] = rings[ch][(first + j) & mask];

            samples[ch] = gathered[ch];
        }
    }

#if ORMELT_INTERPOLATOR_SSE
    const auto weight = _mm_set1_ps (a);
    __m128 lanes[numRings];

    for (int ch = 0; ch < numRings; ++ch)
        lanes[ch] = _mm_setzero_ps();

    for (int j = 0; j < band.taps; j += 4)
    {
        const auto below = _mm_loadu_ps (lower + j);
        const auto weights = _mm_add_ps (below, _mm_mul_ps (weight, _mm_sub_ps (_mm_loadu_ps (upper + j), below)));

        for (int ch = 0; ch < numRings; ++ch)
            lanes[ch] = _mm_add_ps (lanes[ch], _mm_mul_ps (weights, _mm_loadu_ps (samples[ch] + j)));
    }

    for (int ch = 0; ch < numRings; ++ch)
        results[ch] = sumLanes (lanes[ch]);
#else
    float lanes[numRings][4] {};

    for (int j = 0; j < band.taps; j += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto weight = lower[j + k] + a * (upper[j + k] - lower[j + k]);

            for (int ch = 0; ch < numRings; ++ch)
                lanes[ch][k] += weight * samples[ch][j + k];
        }
    }

    for (int ch = 0; ch < numRings; ++ch)
        results[ch] = (lanes[ch][0] + lanes[ch][2]) + (lanes[ch][1] + lanes[ch][3]);
#endif
}

/** Any number of rings, two at a time. */
void readRings (const Band& band, const float* const* rings, int numRings, std::int64_t mask, std::int64_t first, float fraction, float* results) noexcept
{
    int ch = 0;

    for (; ch + 2 <= numRings; ch += 2)
        readRings<2> (band, rings + ch, mask, first, fraction, results + ch);

    if (ch < numRings)
        readRings<1> (band, rings + ch, mask, first, fraction, results + ch);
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

int BandLimitedInterpolator::getReachAhead() const noexcept
{
    return band->taps - band->reach;
}

void BandLimitedInterpolator::read (const float* const* rings, int numRings, std::int64_t mask, std::int64_t whole, float fraction, float* results) const noexcept
{
    readRings (*band, rings, numRings, mask, whole + 1 - band->reach, fraction, results);
}

namespace
{
template <int numRings>
double readSpanOf (const Band& band, const float* const* rings, std::int64_t mask, double position, const double* moves, double step, int numSamples, float* const* outputs, int offset) noexcept
{
    float results[numRings];

    for (int i = 0; i < numSamples; ++i)
    {
        position += moves[i];
        const auto whole = static_cast<std::int64_t> (std::floor (position));
        readRings<numRings> (band, rings, mask, whole + 1 - band.reach, static_cast<float> (position - static_cast<double> (whole)), results);

        for (int ch = 0; ch < numRings; ++ch)
            outputs[ch][offset + i] = results[ch];

        position += step;
    }

    return position;
}
} // namespace

double BandLimitedInterpolator::readSpan (const float* const* rings, int numRings, std::int64_t mask, double position, const double* moves, double step, int numSamples, float* const* outputs, int offset) const noexcept
{
    if (numRings == 1)
        return readSpanOf<1> (*band, rings, mask, position, moves, step, numSamples, outputs, offset);

    if (numRings == 2)
        return readSpanOf<2> (*band, rings, mask, position, moves, step, numSamples, outputs, offset);

    float results[16];

    for (int i = 0; i < numSamples; ++i)
    {
        position += moves[i];
        const auto whole = static_cast<std::int64_t> (std::floor (position));
        readRings (*band, rings, numRings, mask, whole + 1 - band->reach, static_cast<float> (position - static_cast<double> (whole)), results);

        for (int ch = 0; ch < numRings; ++ch)
            outputs[ch][offset + i] = results[ch];

        position += step;
    }

    return position;
}
