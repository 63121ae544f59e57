/*
 * Averages windowed, overlapping frames of a signal into one power spectrum, then reduces that
 * spectrum to sums over bands. averagePowerSpectrum comes first, since the bin width and spread it
 * stores are what turn hertz into bins afterwards. For the off-band measures the bands become a
 * mask of bins, tested bin by bin across a span. Powers carry no correction for the window's gain,
 * so sums compare only between spectra of the same order and window.
 */
#include "Spectra.h"

#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace pitch_sound
{
namespace
{
double windowAt (Window window, int i, int n)
{
    // Dividing by n rather than n - 1 makes the window periodic: i = n would repeat i = 0.
    const double x = 2.0 * std::numbers::pi * i / n;
    if (window == Window::hann)
        return 0.5 - 0.5 * std::cos (x);
    return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
}

/** The bins whose centres lie within the band, first to last. */
std::pair<int, int> binsWithin (const Spectrum& spectrum, const Band& band)
{
    // With 10 Hz bins, a band of 95 to 125 Hz gives bins 10 to 12. One between two centres, say
    // 101 to 109 Hz, gives 11 and 10, so loops over it run zero times.
    return { std::max (0, (int) std::ceil (band.low / spectrum.binWidth)),
             std::min ((int) spectrum.power.size() - 1, (int) std::floor (band.high / spectrum.binWidth)) };
}

std::vector<bool> binsOn (const Spectrum& spectrum, const std::vector<Band>& on)
{
    std::vector<bool> marked (spectrum.power.size(), false);
    for (const auto& band : on)
    {
        const auto [first, last] = binsWithin (spectrum, band);
        for (int k = first; k <= last; ++k)
            marked[(size_t) k] = true;
    }
    return marked;
}

/** The bins of the span rounded outwards, never bin 0 (the offset, not a component). */
std::pair<int, int> binsOfSpan (const Spectrum& spectrum, const Band& span)
{
    return { std::max (1, (int) std::floor (span.low / spectrum.binWidth)),
             std::min ((int) spectrum.power.size() - 1, (int) std::ceil (span.high / spectrum.binWidth)) };
}
} // namespace

Spectrum averagePowerSpectrum (const std::vector<float>& x, long first, long end, int order, double sampleRate, Window window)
{
    const Fft fft (order);
    const auto n = fft.getSize();
    std::vector<double> weights ((size_t) n);
    for (int i = 0; i < n; ++i)
        weights[(size_t) i] = windowAt (window, i, n);

    Spectrum spectrum;
    spectrum.power.assign ((size_t) (n / 2 + 1), 0.0);
    spectrum.binWidth = sampleRate / n;
    spectrum.spreadBins = window == Window::hann ? 3 : 4;

    std::vector<std::complex<double>> data ((size_t) n);
    int frames = 0;
    // Frames that would run past either end are dropped. The cast keeps the comparison signed, as
    // start may be negative; samples before the signal then count as zero.
    for (long start = first; start + n <= end && start + n <= (long) x.size(); start += n / 4)
    {
        for (int i = 0; i < n; ++i)
            data[(size_t) i] = start + i >= 0 ? x[(size_t) (start + i)] * weights[(size_t) i] : 0.0;
        fft.perform (data, false);
        for (int k = 0; k <= n / 2; ++k)
            spectrum.power[(size_t) k] += std::norm (data[(size_t) k]);
        ++frames;
    }

    if (frames == 0)
        return {};
    for (auto& value : spectrum.power)
        value /= frames;
    return spectrum;
}

int orderFitting (long first, long end, int maximumOrder)
{
    // Two frames a quarter apart span 1.25 frame lengths. From order 13, 6000 samples reject 8192
    // (needs 10240) and accept 4096 (needs 5120), giving 12. Order 8 is the floor even where it
    // does not fit.
    int order = maximumOrder;
    while (order > 8 && (double) (end - first) < 1.25 * (double) (1L << order))
        --order;
    return order;
}

Band bandAround (const Spectrum& spectrum, double frequency, double fraction)
{
    // With 10 Hz bins, a spread of 3 and a fraction of 0.015, 440 Hz gets 30 Hz either side
    // instead of 6.6, and 4000 Hz gets 60.
    const double halfWidth = std::max (fraction * frequency, spectrum.spreadBins * spectrum.binWidth);
    return { frequency - halfWidth, frequency + halfWidth };
}

double powerIn (const Spectrum& spectrum, const Band& band)
{
    const auto [first, last] = binsWithin (spectrum, band);
    double sum = 0.0;
    for (int k = first; k <= last; ++k)
        sum += spectrum.power[(size_t) k];
    return sum;
}

double offAgainstOnDb (const Spectrum& spectrum, const std::vector<Band>& on, const Band& span)
{
    if (spectrum.empty())
        return std::numeric_limits<double>::quiet_NaN();

    const auto marked = binsOn (spectrum, on);
    const auto [first, last] = binsOfSpan (spectrum, span);
    double onPower = 0.0, offPower = 0.0;
    for (int k = first; k <= last; ++k)
        (marked[(size_t) k] ? onPower : offPower) += spectrum.power[(size_t) k];

    // The tiny addend keeps the logarithm finite when no power lies off the bands, so the result
    // bottoms out at -200 dB.
    return onPower > 0.0 ? 10.0 * std::log10 (offPower / onPower + 1e-20) : std::numeric_limits<double>::quiet_NaN();
}

double strongestPeakOff (const Spectrum& spectrum, const std::vector<Band>& on, const Band& span)
{
    if (spectrum.empty())
        return std::numeric_limits<double>::quiet_NaN();

    const auto marked = binsOn (spectrum, on);
    const auto [first, last] = binsOfSpan (spectrum, span);
    int strongest = -1;
    for (int k = first; k <= last; ++k)
        if (! marked[(size_t) k] && (strongest < 0 || spectrum.power[(size_t) k] > spectrum.power[(size_t) strongest]))
            strongest = k;

    // Its spread's bins on a band belong to what is on that band.
    double sum = 0.0;
    const auto size = (int) spectrum.power.size();
    // A strongest of -1 means no free bin was found, and the loop then ends at once with a sum of
    // 0. The neighbours may lie outside the span, but never at bin 0.
    for (int k = std::max (1, strongest - spectrum.spreadBins); strongest >= 0 && k <= std::min (size - 1, strongest + spectrum.spreadBins); ++k)
        if (! marked[(size_t) k])
            sum += spectrum.power[(size_t) k];
    return sum;
}
} // namespace pitch_sound
