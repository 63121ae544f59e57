#include "BandLimitedReader.h"

#include <array>
#include <cmath>
#include <numbers>

namespace
{
constexpr int taps = 32;
constexpr int phases = 64;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }

    return sum;
}

/** Row p holds the taps for a position p / phases past a sample; one row more, so that the rows
    either side of any position exist. */
using Kernel = std::array<std::array<float, taps>, phases + 1>;

const Kernel& kernel()
{
    static const Kernel table = [] {
        Kernel k {};
        constexpr double cutoff = 0.42;
        constexpr double beta = 7.0;

        for (int p = 0; p <= phases; ++p)
        {
            const auto fraction = static_cast<double> (p) / phases;

            for (int i = 0; i < taps; ++i)
            {
                // Tap i weighs the sample i - 15 from the one before the position.
                const auto t = static_cast<double> (i - taps / 2 + 1) - fraction;
                const auto x = 2.0 * t / taps;
                const auto window = std::abs (x) <= 1.0 ? besselI0 (beta * std::sqrt (1.0 - x * x)) / besselI0 (beta) : 0.0;
                const auto sinc = t == 0.0 ? 1.0 : std::sin (std::numbers::pi * 2.0 * cutoff * t) / (std::numbers::pi * 2.0 * cutoff * t);
                k[static_cast<size_t> (p)][static_cast<size_t> (i)] = static_cast<float> (2.0 * cutoff * sinc * window);
            }
        }

        return k;
    }();

    return table;
}
} // namespace

namespace band_limited_reader
{
void prepare()
{
    (void) kernel();
}

float read (const float* ring, std::int64_t mask, double position) noexcept
{
    const auto whole = static_cast<std::int64_t> (std::floor (position));
    const auto phase = static_cast<float> (position - static_cast<double> (whole)) * phases;
    const auto row = static_cast<int> (phase);
    const auto t = phase - static_cast<float> (row);
    const auto& below = kernel()[static_cast<size_t> (row)];
    const auto& above = kernel()[static_cast<size_t> (row + 1)];
    const auto first = whole - (taps / 2 - 1);
    float sum = 0.0f;

    // The ring wraps rarely: read straight through when it does not.
    if ((first & mask) + taps <= mask + 1)
    {
        const auto* samples = ring + (first & mask);

        for (int i = 0; i < taps; ++i)
            sum += samples[i] * (below[static_cast<size_t> (i)] + t * (above[static_cast<size_t> (i)] - below[static_cast<size_t> (i)]));
    }
    else
    {
        for (int i = 0; i < taps; ++i)
            sum += ring[(first + i) & mask] * (below[static_cast<size_t> (i)] + t * (above[static_cast<size_t> (i)] - below[static_cast<size_t> (i)]));
    }

    return sum;
}
} // namespace band_limited_reader
