#include "SpectralShifter.h"

#include "FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using Complex = std::complex<float>;

/** Bins whose neighbours on either side name a frequency further than this from the peak's
    (in bins of an unpadded transform) belong to something that is not a steady partial. */
constexpr float lobeAgreement = 0.5f;

/** A peak that rose more than this since the last frame is an onset, not a partial going on. */
constexpr float onsetRise = 2.0f;

/** How far a steady partial's frequency may move in a frame, as a part of itself. */
constexpr float frequencyDrift = 0.02f;

/** Below this part of the frame's loudest bin, nothing counts as a peak (-80 dB). */
constexpr float peakFloor = 1.0e-4f;

/** At a factor of 1, how far a partial's phase may be drawn towards the input's in one frame,
    as a part of its own advance: about 3 cents of frequency while it lasts. */
constexpr float alignPull = 0.0017f;
constexpr float alignPullFloor = 0.01f;
constexpr float alignedWithin = 1.0e-3f;

/** The lobe's interpolation: a Kaiser-windowed sinc of lobeTaps taps cut at 0.9 of the bins'
    own rate, at lobePhases fractions of a bin. */
constexpr int lobeTaps = 8;
constexpr int lobePhases = 64;

const float* lobeKernel (float fraction) noexcept
{
    using Table = std::array<std::array<float, lobeTaps>, lobePhases + 1>;
    static const Table table = [] {
        const auto bessel = [] (double x) {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 40; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };

        Table t {};
        constexpr double cutoff = 0.9, beta = 5.0;

        for (int p = 0; p <= lobePhases; ++p)
            for (int k = 0; k < lobeTaps; ++k)
            {
                const auto d = static_cast<double> (k - lobeTaps / 2 + 1) - static_cast<double> (p) / lobePhases;
                const auto x = 2.0 * d / lobeTaps;
                const auto window = std::abs (x) <= 1.0 ? bessel (beta * std::sqrt (1.0 - x * x)) / bessel (beta) : 0.0;
                const auto sinc = d == 0.0 ? 1.0 : std::sin (std::numbers::pi * cutoff * d) / (std::numbers::pi * cutoff * d);
                t[static_cast<size_t> (p)][static_cast<size_t> (k)] = static_cast<float> (cutoff * sinc * window);
            }

        return t;
    }();

    return table[static_cast<size_t> (std::clamp (fast_math::roundToInt (fraction * lobePhases), 0, lobePhases))].data();
}

template <typename T>
struct AlignedArray
{
    std::unique_ptr<T, RealFft::Deleter> data;

    void allocate (size_t count)
    {
        data.reset (static_cast<T*> (static_cast<void*> (RealFft::allocateFloats (count * sizeof (T) / sizeof (float)))));
        std::memset (static_cast<void*> (data.get()), 0, count * sizeof (T));
    }

    T& operator[] (size_t i) noexcept { return data.get()[i]; }
    T* get() noexcept { return data.get(); }
};
} // namespace

struct SpectralShifter::Buffers
{
    // This frame.
    AlignedArray<Complex> bins, out, tonal, heard;
    AlignedArray<float> heardFrame;
    std::vector<float> magnitude, phase, deviation, step, psi, expected;
    std::vector<int> peaks, regionStart, steadyPeakOf, steadyPeaks, lobeLow, lobeHigh;
    std::vector<unsigned char> isPeak;
    std::vector<float> noise, outReal, outImaginary;
    std::vector<double> summedSteps;
    std::vector<Complex> lobe;

    // The last frame, bin by bin of the input: its phase, its level, the phase the output gave
    // it, and whether it was part of a steady partial.
    std::vector<float> previousPhase, previousMagnitude, previousOutput, previousDeviation;
    std::vector<unsigned char> previousSteady;
};

SpectralShifter::SpectralShifter() : buffers (std::make_unique<Buffers>()) {}
SpectralShifter::~SpectralShifter() = default;

void SpectralShifter::configure (int fftSize, int hopSize, int windowLength)
{
    fft.prepare (fftSize);
    (void) lobeKernel (0.0f);
    size = fftSize;
    numBins = fftSize / 2 + 1;
    hop = hopSize;
    binsPerLobe = static_cast<float> (fftSize) / static_cast<float> (std::max (1, windowLength));
    this->windowLength = std::max (1, windowLength);
    // A Hann window's main lobe reaches two bins of its own length either side.
    lobeReach = static_cast<int> (std::ceil (2.0f * binsPerLobe)) + 1;

    const auto n = static_cast<size_t> (numBins);
    auto& b = *buffers;
    b.bins.allocate (n);
    b.out.allocate (n);
    b.tonal.allocate (n);
    b.heard.allocate (n);
    b.heardFrame.allocate (static_cast<size_t> (fftSize));

    for (auto* v : { &b.magnitude, &b.phase, &b.deviation, &b.step, &b.psi, &b.expected, &b.previousPhase, &b.previousMagnitude, &b.previousOutput, &b.previousDeviation })
        v->assign (n, 0.0f);

    b.peaks.assign (n, 0);
    b.isPeak.assign (n, 0);
    b.noise.assign (n + 2, 0.0f);
    b.summedSteps.assign (n, 0.0);
    b.outReal.assign (n, 0.0f);
    b.outImaginary.assign (n, 0.0f);
    b.regionStart.assign (n + 1, 0);
    b.steadyPeakOf.assign (n, -1);
    b.steadyPeaks.assign (n, 0);
    b.lobeLow.assign (n, 0);
    b.lobeHigh.assign (n, 0);
    b.previousSteady.assign (n, 0);
    b.lobe.assign (static_cast<size_t> (4 * lobeReach + 8), {});

    // The phase a bin's own frequency gains over a hop, wrapped.
    for (int k = 0; k < numBins; ++k)
    {
        const auto cycles = static_cast<double> (k) * hop / size;
        b.expected[static_cast<size_t> (k)] = static_cast<float> (2.0 * std::numbers::pi * (cycles - std::nearbyint (cycles)));
    }

    shiftedGrain.reset (RealFft::allocateFloats (static_cast<size_t> (size)));
    tonalGrain.reset (RealFft::allocateFloats (static_cast<size_t> (size)));
    std::memset (shiftedGrain.get(), 0, sizeof (float) * static_cast<size_t> (size));
    std::memset (tonalGrain.get(), 0, sizeof (float) * static_cast<size_t> (size));
    restart();
}

void SpectralShifter::restart() noexcept
{
    hasPrevious = false;
    aligned = true;

    // Nothing of before may reach the frames to come, not even where they look only rarely.
    auto& b = *buffers;

    for (auto* v : { &b.previousPhase, &b.previousMagnitude, &b.previousOutput, &b.previousDeviation })
        std::fill (v->begin(), v->end(), 0.0f);

    std::fill (b.previousSteady.begin(), b.previousSteady.end(), 0);
}

void SpectralShifter::process (float* frame, float factor, bool tonalWanted, bool holdNewPartials, const Heard* heard) noexcept
{
    auto& b = *buffers;
    largestOffset = 0.0f;
    heardAnalysed = false;

    // Upwards, what lies above the top divided by the factor is lost beyond it anyway.
    activeBins = factor > 1.0f ? std::min (numBins, static_cast<int> (static_cast<float> (numBins - 1) / factor) + lobeReach + 3) : numBins;

    analyse (frame);
    findSteadyPartials (holdNewPartials);
    traceGroupDelay (factor);

    std::fill (b.out.get(), b.out.get() + numBins, Complex {});

    if (factor >= 1.0f)
        addStretchedNoise (factor);

    addSteadyPartials (factor, heard);

    if (tonalWanted)
    {
        std::fill (b.tonal.get(), b.tonal.get() + numBins, Complex {});

        for (int n = 0; n < numSteady; ++n)
            std::copy (b.bins.get() + b.lobeLow[static_cast<size_t> (n)], b.bins.get() + b.lobeHigh[static_cast<size_t> (n)] + 1, b.tonal.get() + b.lobeLow[static_cast<size_t> (n)]);

        fft.inverse (b.tonal.get(), tonalGrain.get());
    }

    fft.inverse (b.out.get(), shiftedGrain.get());

    std::copy (b.phase.begin(), b.phase.begin() + activeBins, b.previousPhase.begin());
    std::copy (b.deviation.begin(), b.deviation.begin() + activeBins, b.previousDeviation.begin());
    std::copy (b.magnitude.begin(), b.magnitude.end(), b.previousMagnitude.begin());

    std::fill (b.previousSteady.begin(), b.previousSteady.end(), 0);

    for (int n = 0; n < numSteady; ++n)
        std::fill (b.previousSteady.begin() + b.lobeLow[static_cast<size_t> (n)], b.previousSteady.begin() + b.lobeHigh[static_cast<size_t> (n)] + 1, 1);

    hasPrevious = true;
    aligned = factor == 1.0f && largestOffset < alignedWithin;
}

void SpectralShifter::analyse (float* frame) noexcept
{
    auto& b = *buffers;
    fft.forward (frame, b.bins.get());

    auto* magnitude = b.magnitude.data();
    auto* phase = b.phase.data();
    const auto* bins = b.bins.get();

    const auto active = activeBins;

    for (int k = 0; k < active; ++k)
    {
        const auto re = bins[k].real();
        const auto im = bins[k].imag();
        magnitude[k] = std::sqrt (re * re + im * im);
        phase[k] = fast_math::atan2 (im, re);
    }

    auto* deviation = b.deviation.data();
    const auto* previous = b.previousPhase.data();
    const auto* expected = b.expected.data();

    if (hasPrevious)
        for (int k = 0; k < active; ++k)
            deviation[k] = fast_math::wrap (phase[k] - previous[k] - expected[k]);
    else
        std::fill (deviation, deviation + active, 0.0f);

    auto* step = b.step.data();

    for (int k = 0; k + 1 < active; ++k)
        step[k] = fast_math::wrap (phase[k + 1] - phase[k]);

    // Nothing is read above the active bins but these.
    std::fill (magnitude + active, magnitude + numBins, 0.0f);
    std::fill (step + active - 1, step + numBins, 0.0f);
}

void SpectralShifter::findSteadyPartials (bool holdNewPartials) noexcept
{
    auto& b = *buffers;
    const auto bins = activeBins;
    const auto* magnitude = b.magnitude.data();
    const auto loudest = *std::max_element (magnitude, magnitude + bins);
    const auto floor = std::max (loudest * peakFloor, std::numeric_limits<float>::min());

    // Which bins are peaks, four at a time, then where they are, eight at a time past the
    // stretches without one.
    auto* isPeak = b.isPeak.data();
    isPeak[0] = isPeak[bins - 1] = 0;

    for (int k = 1; k + 1 < bins; ++k)
        isPeak[k] = static_cast<unsigned char> ((magnitude[k] > magnitude[k - 1]) & (magnitude[k] >= magnitude[k + 1]) & (magnitude[k] > floor));

    auto* peaks = b.peaks.data();
    int found = 0;

    for (int k = 1; k + 1 < bins;)
    {
        std::uint64_t eight = 0;

        if (k + 8 < bins)
            std::memcpy (&eight, isPeak + k, sizeof (eight));

        if (k + 8 < bins && eight == 0)
        {
            k += 8;
            continue;
        }

        peaks[found] = k;
        found += isPeak[k];
        ++k;
    }

    numPeaks = found;

    // Regions between peaks, split at the lowest bin between them.
    auto* regionStart = b.regionStart.data();
    regionStart[0] = 0;

    for (int r = 0; r + 1 < found; ++r)
    {
        const auto to = peaks[r + 1];
        auto lowest = peaks[r] + 1;

        for (int k = lowest + 1; k < to; ++k)
            lowest = magnitude[k] < magnitude[lowest] ? k : lowest;

        regionStart[r + 1] = lowest;
    }

    regionStart[std::max (1, found)] = bins;

    auto* steadyPeakOf = b.steadyPeakOf.data();
    std::fill (steadyPeakOf, steadyPeakOf + numBins, -1);
    int steady = 0;

    if (hasPrevious)
    {
        const auto toBins = static_cast<float> (size) / (fast_math::twoPi * static_cast<float> (hop));
        const auto agreement = lobeAgreement * binsPerLobe;
        const auto nearPeak = 0.5f * binsPerLobe;
        const auto reach = lobeReach;
        const auto* deviation = b.deviation.data();
        const auto* previousDeviation = b.previousDeviation.data();
        const auto* before = b.previousMagnitude.data();
        const auto* wasSteady = b.previousSteady.data();
        auto* steadyPeaks = b.steadyPeaks.data();
        auto* lobeLow = b.lobeLow.data();
        auto* lobeHigh = b.lobeHigh.data();

        for (int r = 0; r < found; ++r)
        {
            const auto p = peaks[r];
            const auto offset = deviation[p] * toBins;

            if (std::abs (offset) > nearPeak || std::abs (deviation[p - 1] * toBins - 1.0f - offset) > agreement
                || std::abs (deviation[p + 1] * toBins + 1.0f - offset) > agreement)
                continue;

            if (magnitude[p] > onsetRise * std::max (before[p], std::max (before[p - 1], before[p + 1])))
                continue;

            // Soon after an attack, what it began (a drum's body) stays with what carried the
            // attack rather than being handed over mid-decay.
            if (holdNewPartials && (wasSteady[p - 1] | wasSteady[p] | wasSteady[p + 1]) == 0)
                continue;

            // A partial holds its frequency from frame to frame (a vibrato moves it a little, a
            // drum's falling body a lot); the last frame's bins name theirs.
            const auto frequency = static_cast<float> (p) + offset;
            const auto drift = std::abs (frequency - static_cast<float> (p) - previousDeviation[p] * toBins);

            if (drift > std::max (binsPerLobe, frequencyDrift * frequency))
                continue;

            // The main lobe, as far as it falls on either side, within the peak's region.
            const auto lowest = std::max (regionStart[r], p - reach);
            const auto highest = std::min (regionStart[r + 1] - 1, p + reach);
            auto low = p, high = p;

            while (low > lowest && magnitude[low - 1] < magnitude[low])
                --low;

            while (high < highest && magnitude[high + 1] < magnitude[high])
                ++high;

            for (int k = low; k <= high; ++k)
                steadyPeakOf[k] = p;

            lobeLow[steady] = low;
            lobeHigh[steady] = high;
            steadyPeaks[steady++] = p;
        }
    }

    numSteady = steady;
}

float SpectralShifter::continuePhase (int bin, float factor) noexcept
{
    auto& b = *buffers;
    const auto i = static_cast<size_t> (bin);
    // The bin's own frequency over a hop, in turns: only the part past the whole turns counts.
    const auto cycles = static_cast<double> (factor) * bin * hop / size;
    const auto ownAdvance = static_cast<float> (2.0 * std::numbers::pi * (cycles - static_cast<double> (static_cast<std::int64_t> (cycles))));
    auto phase = fast_math::wrap (b.previousOutput[i] + ownAdvance + factor * b.deviation[i]);

    if (factor != 1.0f)
        return phase;

    // At 1, draw the partial back to the input's phase without a step a listener could hear.
    const auto offset = fast_math::wrap (phase - b.phase[i]);
    const auto advance = std::abs (fast_math::twoPi * static_cast<float> (bin) * static_cast<float> (hop) / static_cast<float> (size) + b.deviation[i]);
    const auto pull = std::max (alignPullFloor, alignPull * advance);
    const auto remaining = offset - std::clamp (offset, -pull, pull);

    largestOffset = std::max (largestOffset, std::abs (remaining));

    return fast_math::wrap (b.phase[i] + remaining);
}

void SpectralShifter::traceGroupDelay (float factor) noexcept
{
    auto& b = *buffers;
    auto* psi = b.psi.data();
    const auto* step = b.step.data();
    const auto* phase = b.phase.data();

    // The group delay's steps over the output bins, read at their sources and summed from bin 0
    // (in double precision: the sum runs to thousands of radians).
    auto* summed = b.summedSteps.data();
    const auto inverse = 1.0f / factor;
    double sum = 0.0;
    const auto bins = numBins;

    for (int j = 0; j < bins; ++j)
    {
        summed[j] = sum;
        sum += step[std::min (static_cast<int> (static_cast<float> (j) * inverse), bins - 1)];
    }

    const auto fill = [psi, summed] (int from, int to, double anchor, int at) {
        for (int j = from; j <= to; ++j)
            psi[j] = fast_math::wrap (static_cast<float> (anchor + (summed[j] - summed[at])));
    };

    const auto sourceOf = [factor] (int k) { return fast_math::roundToInt (static_cast<float> (k) * factor); };
    const auto* steadyPeakOf = b.steadyPeakOf.data();
    auto* previousOutput = b.previousOutput.data();

    if (factor < 1.0f)
    {
        // Downwards the stretched part is not made here: the field only starts new partials.
        fill (0, numBins - 1, phase[0], 0);

        // Steady lobes record their own phases when they are made.
        for (int k = 0; k < numBins; ++k)
            if (steadyPeakOf[k] < 0)
                previousOutput[k] = psi[std::min (numBins - 1, sourceOf (k))];

        return;
    }

    // Region by region, over the output: a region whose peak was there in the last frame keeps
    // that peak's phase going; one that was not carries on from the region below, so that an
    // onset's phases stay coherent across the spectrum. Within a region, the group delay.
    const auto* magnitude = b.magnitude.data();
    const auto* before = b.previousMagnitude.data();
    double last = phase[0];
    auto lastBin = 0;
    psi[0] = phase[0];

    for (int r = 0; r < std::max (1, numPeaks); ++r)
    {
        const auto low = b.regionStart[static_cast<size_t> (r)];
        const auto high = b.regionStart[static_cast<size_t> (r + 1)] - 1;
        const auto firstOut = static_cast<int> (std::ceil (static_cast<float> (low) * factor));
        const auto lastOut = std::min (numBins - 1, static_cast<int> (std::ceil (static_cast<float> (high + 1) * factor)) - 1);

        if (firstOut > numBins - 1)
            break;

        if (lastOut < firstOut)
            continue;

        const auto p = numPeaks > 0 ? b.peaks[static_cast<size_t> (r)] : 0;
        const auto peakOut = std::clamp (sourceOf (p), firstOut, lastOut);
        const auto wasThere = hasPrevious
            && std::max ({ before[std::max (0, p - 1)], before[p], before[std::min (numBins - 1, p + 1)] }) * onsetRise >= magnitude[p];

        const auto anchor = wasThere ? static_cast<double> (continuePhase (p, factor))
                                     : last + (summed[peakOut] - summed[lastBin]);
        fill (firstOut, lastOut, anchor, peakOut);

        // What each bin of the region was given, for the next frame to carry on from.
        for (int k = low; k <= high; ++k)
            if (steadyPeakOf[k] < 0)
                previousOutput[k] = psi[std::clamp (sourceOf (k), firstOut, lastOut)];

        last = anchor + (summed[lastOut] - summed[peakOut]);
        lastBin = lastOut;
    }

    const auto top = fast_math::wrap (static_cast<float> (last));

    for (int j = lastBin + 1; j < numBins; ++j)
        psi[j] = top;
}

void SpectralShifter::addStretchedNoise (float factor) noexcept
{
    auto& b = *buffers;
    const auto* magnitude = b.magnitude.data();
    const auto* psi = b.psi.data();
    auto* noise = b.noise.data();

    // What is not a steady partial, with a silent bin past the top to read into.
    std::copy (magnitude, magnitude + numBins, noise);

    for (int n = 0; n < numSteady; ++n)
        std::fill (noise + b.lobeLow[static_cast<size_t> (n)], noise + b.lobeHigh[static_cast<size_t> (n)] + 1, 0.0f);

    noise[numBins] = noise[numBins + 1] = 0.0f;

    const auto inverse = 1.0f / factor;
    const auto end = std::min (numBins, static_cast<int> (static_cast<float> (numBins - 1) * factor) + 1);
    auto* re = b.outReal.data();
    auto* im = b.outImaginary.data();

    // The level read between bins (a gather, so one at a time), then the phases four at a time.
    for (int j = 0; j < end; ++j)
    {
        const auto source = static_cast<float> (j) * inverse;
        const auto k = static_cast<int> (source);
        const auto fraction = source - static_cast<float> (k);
        re[j] = noise[k] + fraction * (noise[k + 1] - noise[k]);
    }

    for (int j = 0; j < end; ++j)
    {
        float sine, cosine;
        fast_math::sinCos (psi[j], sine, cosine);
        im[j] = re[j] * sine;
        re[j] *= cosine;
    }

    auto* out = b.out.get();

    for (int j = 0; j < end; ++j)
        out[j] = { re[j], im[j] };
}

void SpectralShifter::addSteadyPartials (float factor, const Heard* heard) noexcept
{
    auto& b = *buffers;
    const auto toBins = static_cast<float> (size) / (fast_math::twoPi * static_cast<float> (hop));
    const auto* phase = b.phase.data();
    auto* out = b.out.get();
    const auto capacity = static_cast<int> (b.lobe.size()) - 4;

    for (int n = 0; n < numSteady; ++n)
    {
        const auto p = b.steadyPeaks[static_cast<size_t> (n)];
        const auto frequency = static_cast<float> (p) + b.deviation[static_cast<size_t> (p)] * toBins;
        const auto shift = (factor - 1.0f) * frequency;
        const auto peakOut = static_cast<int> (fast_math::roundToInt (static_cast<float> (p) + shift));

        if (peakOut < 0 || peakOut >= numBins)
            continue;

        const auto continues = b.previousSteady[static_cast<size_t> (p)] != 0;
        // Downwards a partial that was already sounding, but not as a steady one, was heard
        // through the grains: it takes over in their phase.
        const auto wasHeard = ! continues && heard != nullptr && factor < 1.0f && b.previousMagnitude[static_cast<size_t> (p)] * onsetRise >= b.magnitude[static_cast<size_t> (p)];
        const auto peakPhase = continues ? continuePhase (p, factor)
            : wasHeard                   ? phaseHeard (*heard, factor * frequency)
                                         : b.psi[static_cast<size_t> (peakOut)];

        const auto low = b.lobeLow[static_cast<size_t> (n)];
        const auto high = std::min (b.lobeHigh[static_cast<size_t> (n)], low + capacity - 1);
        auto* lobe = b.lobe.data();

        // The lobe turned as a whole, so that the peak has its new phase and the bins around it
        // keep theirs relative to it.
        float sine, cosine;
        fast_math::sinCos (fast_math::wrap (peakPhase - phase[p]), sine, cosine);
        const Complex turn { cosine, sine };
        const auto* bins = b.bins.get();

        for (int k = low; k <= high; ++k)
        {
            b.previousOutput[static_cast<size_t> (k)] = fast_math::wrap (peakPhase + phase[k] - phase[p]);
            lobe[k - low] = bins[k] * turn;
        }

        // Moved by the shift, read between its bins through a short windowed sinc: the padded
        // spectrum of a windowed partial is smooth, but not so smooth that a cubic would do.
        const auto count = high - low + 1;
        const auto first = std::max (0, static_cast<int> (std::floor (static_cast<float> (low) + shift)) - 1);
        const auto last = std::min (numBins - 1, static_cast<int> (std::ceil (static_cast<float> (high) + shift)) + 1);

        for (int j = first; j <= last; ++j)
        {
            const auto x = static_cast<float> (j) - shift - static_cast<float> (low);
            const auto i = static_cast<int> (std::floor (x));
            const auto* taps = lobeKernel (x - static_cast<float> (i));
            Complex sum {};

            for (int k = 0; k < lobeTaps; ++k)
            {
                const auto at = i - lobeTaps / 2 + 1 + k;
                if (at >= 0 && at < count)
                    sum += lobe[at] * taps[k];
            }

            out[j] += sum;
        }
    }
}

float SpectralShifter::phaseHeard (const Heard& heard, float frequency) noexcept
{
    auto& b = *buffers;
    const auto half = windowLength / 2;

    // Once a frame, and only when asked: what was heard over the last window, analysed as the
    // input is (centred on its middle), so that a partial's bin gives its phase there.
    if (! heardAnalysed)
    {
        auto* f = b.heardFrame.get();
        std::fill (f, f + size, 0.0f);

        for (int i = 0; i < windowLength; ++i)
            f[i >= half ? i - half : size - half + i] = heard.window[i] * heard.ring[(heard.now - windowLength + i) & heard.mask];

        fft.forward (f, b.heard.get());
        heardAnalysed = true;
    }

    const auto bin = std::clamp (fast_math::roundToInt (frequency), 0, numBins - 1);
    const auto value = b.heard[static_cast<size_t> (bin)];
    const auto atMiddle = fast_math::atan2 (value.imag(), value.real());

    // Turned on at the partial's own frequency from the middle of what was heard to the grain's.
    const auto turns = static_cast<double> (frequency) / size * static_cast<double> (heard.centre - (heard.now - windowLength + half));
    return fast_math::wrap (atMiddle + static_cast<float> (2.0 * std::numbers::pi * (turns - std::floor (turns))));
}
