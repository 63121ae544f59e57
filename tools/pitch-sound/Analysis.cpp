/*
 * Turns a pitch-shifted render into figures for tuning, warble, attacks and stray noise. Each
 * measure adds the delay to positions known from the test signal to find the same stretch in the
 * output, so a wrong delay spoils the results that follow. From there the tone and drum measures
 * work on the analytic signal, while the chord and voice measures combine running power sums with
 * an averaged spectrum. Stretches that do not fit into the render give NaN, or for single drum
 * hits are left out. The measures share helpers but no state, so they can run in any order once
 * the delay is known.
 */
#include "Analysis.h"
#include "Spectra.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pitch_sound
{
namespace
{
constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();

// Smallest order, from 1 up, whose power of two holds `length` samples: 9000 gives 14, since 2^13
// is only 8192.
int orderFor (size_t length)
{
    int order = 1;
    while ((size_t) 1 << order < length)
        ++order;
    return order;
}

/** Sums of squares from the start, so that the mean power of any stretch costs two reads. */
class PowerSums
{
public:
    explicit PowerSums (const std::vector<float>& x) : sums (1, 0.0)
    {
        for (float sample : x)
            sums.push_back (sums.back() + (double) sample * sample);
    }

    /** Mean power over [first, end), the part outside the signal counting as silence. */
    double meanPower (long first, long end) const
    {
        if (end <= first)
            return 0.0;
        // Only the indices are clamped, not the divisor. The window [-10, 10) sums ten real
        // samples but divides by 20, which is what makes the missing part count as silence.
        const auto clampIndex = [&] (long i) { return (size_t) std::clamp<long> (i, 0, (long) sums.size() - 1); };
        return (sums[clampIndex (end)] - sums[clampIndex (first)]) / (double) (end - first);
    }

private:
    std::vector<double> sums;
};

// Result index 0 stands for sample `first`, which may be negative: positions outside x stay zero,
// so callers can ask for a margin beyond either end.
std::vector<std::complex<double>> analytic (const std::vector<float>& x, long first, long length)
{
    // Padded well beyond the stretch so that its end does not wrap around onto its start.
    const Fft fft (orderFor ((size_t) length + 8192));
    const auto n = fft.getSize();
    std::vector<std::complex<double>> data ((size_t) n);
    for (long i = 0; i < length; ++i)
        if (first + i >= 0 && first + i < (long) x.size())
            data[(size_t) i] = x[(size_t) (first + i)];

    fft.perform (data, false);
    // Doubling the positive frequencies and clearing the negative ones leaves the input as the
    // real part and its Hilbert transform as the imaginary part. Bins 0 and n / 2 have no mirror
    // partner and keep their weight.
    for (int k = 1; k < n / 2; ++k)
        data[(size_t) k] *= 2.0;
    for (int k = n / 2 + 1; k < n; ++k)
        data[(size_t) k] = 0.0;
    fft.perform (data, true);

    // The padding goes first, then the division by n makes up for the two unscaled transforms.
    data.resize ((size_t) length);
    for (auto& value : data)
        value /= (double) n;
    return data;
}

/** Centred moving average over `window` samples. */
std::vector<float> smoothed (const std::vector<float>& x, int window)
{
    std::vector<double> sums (x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        sums[i + 1] = sums[i] + x[i];

    std::vector<float> y (x.size());
    for (long i = 0; i < (long) x.size(); ++i)
    {
        // Near the ends the window is cut short and the average divides by the samples really in
        // it, unlike PowerSums, so the envelope does not sag there. With a window of 48, sample 0
        // averages samples 0 to 23.
        const auto first = (size_t) std::max<long> (0, i - window / 2);
        const auto end = (size_t) std::min<long> ((long) x.size(), i - window / 2 + window);
        y[(size_t) i] = (float) ((sums[end] - sums[first]) / (double) (end - first));
    }
    return y;
}

double mean (const std::vector<double>& values)
{
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return values.empty() ? notMeasured : sum / (double) values.size();
}

// Divides by the count, not the count less one, so a single value gives 0 and an empty list NaN.
double rmsDeviation (const std::vector<double>& values)
{
    const double average = mean (values);
    double sum = 0.0;
    for (double value : values)
        sum += (value - average) * (value - average);
    return values.empty() ? notMeasured : std::sqrt (sum / (double) values.size());
}

// Takes a copy because sorting would otherwise reorder the caller's list.
double median (std::vector<double> values)
{
    if (values.empty())
        return notMeasured;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

/** RMS of what is left of `values` after the best quadratic through them: a decaying note's
    level falls along a curve, and only the wobble around it is warble. */
double rmsAroundQuadraticTrend (const std::vector<double>& values)
{
    // Three coefficients pass exactly through three points, so fewer than four values would always
    // look free of wobble.
    const auto n = values.size();
    if (n < 4)
        return notMeasured;

    // Normal equations of a + b t + c t^2, with t from -1 to 1 to keep them well conditioned.
    double s[5] {}, r[3] {};
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * (double) i / (double) (n - 1) - 1.0;
        double power = 1.0;
        for (int k = 0; k < 5; ++k)
        {
            s[k] += power;
            if (k < 3)
                r[k] += power * values[i];
            power *= t;
        }
    }

    // Gaussian elimination without row exchanges: the matrix is symmetric and, with at least four
    // distinct t, positive definite, so no pivot is zero. The fourth column carries the right-hand
    // side along.
    double m[3][4] { { s[0], s[1], s[2], r[0] }, { s[1], s[2], s[3], r[1] }, { s[2], s[3], s[4], r[2] } };
    for (int col = 0; col < 3; ++col)
        for (int row = col + 1; row < 3; ++row)
        {
            const double f = m[row][col] / m[col][col];
            for (int k = col; k < 4; ++k)
                m[row][k] -= f * m[col][k];
        }
    double coefficients[3];
    // Back substitution from the last row up, as each row needs the coefficients to its right.
    for (int row = 2; row >= 0; --row)
    {
        double sum = m[row][3];
        for (int k = row + 1; k < 3; ++k)
            sum -= m[row][k] * coefficients[k];
        coefficients[row] = sum / m[row][row];
    }

    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * (double) i / (double) (n - 1) - 1.0;
        const double residual = values[i] - (coefficients[0] + coefficients[1] * t + coefficients[2] * t * t);
        sum += residual * residual;
    }
    return std::sqrt (sum / (double) n);
}

/** Level in dB over windows of one period of the (shifted) fundamental, so that the waveform
    itself does not ripple it, in 1 ms steps over [first, end). */
double warble (const std::vector<float>& x, long first, long end, double periodSamples, double sampleRate)
{
    const PowerSums power (x);
    const auto window = std::max (16L, std::lround (periodSamples));
    const auto hop = std::lround (sampleRate * 0.001);
    std::vector<double> levels;
    // Windows stay inside [first, end), so neighbouring material does not leak into the level. The
    // tiny addend turns digital silence into -200 dB instead of minus infinity, which would ruin
    // the fit.
    for (long centre = first + window / 2; centre + window / 2 < end; centre += hop)
        levels.push_back (10.0 * std::log10 (power.meanPower (centre - window / 2, centre - window / 2 + window) + 1e-20));
    return rmsAroundQuadraticTrend (levels);
}

/** Power between the partials against power on them: a bin counts as on a partial when it lies
    within halfWidth Hz of one. Only the span from the lowest to the highest partial counts. */
double noiseToHarmonic (const Spectrum& spectrum, const std::vector<double>& partials, double halfWidth)
{
    if (partials.empty())
        return notMeasured;

    std::vector<Band> on;
    for (double partial : partials)
        on.push_back ({ partial - halfWidth, partial + halfWidth });
    const auto lowest = *std::min_element (partials.begin(), partials.end());
    const auto highest = *std::max_element (partials.begin(), partials.end());
    // The span reaches one half-width past the outermost bands, so noise just outside them counts
    // too. For partials from 200 to 400 Hz and a half-width of 25 Hz it runs from 150 to 450 Hz.
    return offAgainstOnDb (spectrum, on, { lowest - 2.0 * halfWidth, highest + 2.0 * halfWidth });
}

// Maps a time in the input to the matching sample index in the output; the delay may be fractional
// or negative, and rounding comes last.
long toSample (double seconds, double sampleRate, double delay)
{
    return std::lround (seconds * sampleRate + delay);
}
} // namespace

Fft::Fft (int order) : size (1 << order), reversed ((size_t) size), twiddles ((size_t) (size / 2))
{
    // Bit-reversed index table: for order 3, index 1 (001) maps to 4 (100) and 3 (011) to 6 (110).
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < order; ++bit)
            if ((i >> bit) & 1)
                r |= 1 << (order - 1 - bit);
        reversed[(size_t) i] = r;
    }

    for (int k = 0; k < size / 2; ++k)
        twiddles[(size_t) k] = std::polar (1.0, -2.0 * std::numbers::pi * k / size);
}

void Fft::perform (std::vector<std::complex<double>>& data, bool inverse) const
{
    // Reversal is its own inverse, so each pair is swapped only from its lower index; without the
    // test the second swap would undo the first.
    for (int i = 0; i < size; ++i)
        if (i < reversed[(size_t) i])
            std::swap (data[(size_t) i], data[(size_t) reversed[(size_t) i]]);

    // Butterflies join sorted halves into ever longer transforms. One twiddle table serves all
    // lengths by striding through it: at size 8 and length 4 the step is 2, which reads entries 0
    // and 2.
    for (int length = 2; length <= size; length <<= 1)
    {
        const int half = length / 2;
        const int step = size / length;
        for (int start = 0; start < size; start += length)
            for (int k = 0; k < half; ++k)
            {
                // Conjugated twiddles reverse the direction of the transform; the factor 1 / size
                // is left to the caller.
                const auto w = inverse ? std::conj (twiddles[(size_t) (k * step)]) : twiddles[(size_t) (k * step)];
                const auto a = data[(size_t) (start + k)];
                const auto b = data[(size_t) (start + k + half)] * w;
                data[(size_t) (start + k)] = a + b;
                data[(size_t) (start + k + half)] = a - b;
            }
    }
}

std::vector<float> analyticEnvelope (const std::vector<float>& x)
{
    const auto z = analytic (x, 0, (long) x.size());
    std::vector<float> envelope (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        envelope[i] = (float) std::abs (z[i]);
    return envelope;
}

double envelopeDelay (const std::vector<float>& input, const std::vector<float>& output, int maximumLead, int maximumLag)
{
    // Both are in samples: one envelope value every 8, each over 96, which is 2 ms at 48 kHz. Lags
    // are therefore searched in steps of 8 samples and refined afterwards.
    constexpr int hop = 8;
    constexpr int window = 96;
    const auto frames = [&] (const std::vector<float>& x) {
        const PowerSums power (x);
        std::vector<double> envelope (x.size() / hop);
        for (size_t i = 0; i < envelope.size(); ++i)
            envelope[i] = std::sqrt (power.meanPower ((long) (i * hop) - window / 2, (long) (i * hop) + window / 2));
        // Envelopes are never negative, so without removing the mean they would correlate strongly
        // at every lag and flatten the peak.
        const double average = mean (envelope);
        for (auto& value : envelope)
            value -= average;
        return envelope;
    };

    const auto a = frames (input);
    const auto b = frames (output);
    const int firstLag = -std::max (0, maximumLead / hop);
    // Keeps at least three lags, the fewest that can give a peak a neighbour on both sides for the
    // interpolation.
    const int lastLag = std::max (firstLag + 2, maximumLag / hop);
    std::vector<double> correlation;

    for (long lag = firstLag; lag <= lastLag; ++lag)
    {
        double sum = 0.0, aa = 0.0, bb = 0.0;
        // Starting at -lag for negative lags keeps i + lag from falling below zero.
        for (long i = std::max (0L, -lag); i < (long) a.size() && i + lag < (long) b.size(); ++i)
        {
            const double x = a[(size_t) i], y = b[(size_t) (i + lag)];
            sum += x * y;
            aa += x * x;
            bb += y * y;
        }
        // Dividing by the energy of the overlap alone keeps long lags, which compare fewer frames,
        // from scoring low for that reason. A flat envelope has no energy and scores 0.
        correlation.push_back (aa > 0.0 && bb > 0.0 ? sum / std::sqrt (aa * bb) : 0.0);
    }

    const auto best = (long) (std::max_element (correlation.begin(), correlation.end()) - correlation.begin());
    double fraction = 0.0;
    // Vertex of the parabola through the peak and its neighbours. With 0.8, 1.0 and 0.9 the
    // curvature is -0.3 and the fraction 0.17, moving the result about 1.3 samples later. A peak
    // at either end of the range has only one neighbour and stays on the 8-sample grid.
    if (best > 0 && best + 1 < (long) correlation.size())
    {
        const double left = correlation[(size_t) best - 1], centre = correlation[(size_t) best], right = correlation[(size_t) best + 1];
        const double curvature = left - 2.0 * centre + right;
        if (curvature < 0.0)
            fraction = 0.5 * (left - right) / curvature;
    }
    return ((double) (best + firstLag) + fraction) * hop;
}

ToneMeasures measureTone (const TestSignal& sine, const std::vector<float>& output, double factor, double delay, double sampleRate)
{
    ToneMeasures measures;
    const auto first = toSample (sine.steadyStart, sampleRate, delay);
    const auto end = toSample (sine.steadyEnd, sampleRate, delay);
    // A tenth of a second on both sides is analysed but not measured, which keeps the edge ripple
    // of the Hilbert transform out of the figures.
    const auto margin = std::lround (0.1 * sampleRate);
    if (end + margin > (long) output.size())
        return { notMeasured, notMeasured, notMeasured, notMeasured, notMeasured };

    const auto z = analytic (output, first - margin, end - first + 2 * margin);
    const auto step = std::lround (0.005 * sampleRate);

    std::vector<double> frequencies, levels;
    double totalPhase = 0.0;
    // Index `margin` in z is the start of the steady stretch. The margin also makes z[i - 1] valid
    // for the first step, and a last incomplete step is dropped.
    for (long start = margin; start + step <= margin + end - first; start += step)
    {
        double phase = 0.0, level = 0.0;
        for (long i = start; i < start + step; ++i)
        {
            // The angle between neighbouring samples is the phase advance, and it needs no
            // unwrapping because it stays within half a turn. At 440 Hz and 48 kHz it is 0.0576
            // radians, so a step of 240 samples collects 13.82, which converts back to 440 Hz.
            phase += std::arg (z[(size_t) i] * std::conj (z[(size_t) i - 1]));
            level += std::abs (z[(size_t) i]);
        }
        totalPhase += phase;
        frequencies.push_back (phase / (2.0 * std::numbers::pi * (double) step) * sampleRate);
        levels.push_back (level / (double) step);
    }

    const double meanFrequency = totalPhase / (2.0 * std::numbers::pi * (double) (frequencies.size() * (size_t) step)) * sampleRate;
    // 100 cents are a semitone: 441 Hz where 440 is expected gives about +3.9.
    measures.errorCents = 1200.0 * std::log2 (meanFrequency / (sine.fundamental * factor));

    std::vector<double> cents, decibels;
    // A dropout can give a step a zero or negative frequency; the floor of 1 Hz keeps the
    // logarithm finite and still shows a huge deviation.
    for (double frequency : frequencies)
        cents.push_back (1200.0 * std::log2 (std::max (frequency, 1.0) / meanFrequency));
    for (double level : levels)
        decibels.push_back (20.0 * std::log10 (level + 1e-12));

    measures.fmRmsCents = rmsDeviation (cents);
    for (double c : cents)
        measures.fmPeakCents = std::max (measures.fmPeakCents, std::abs (c));
    measures.amRmsDb = rmsDeviation (decibels);
    // The magnitude of a sine's analytic signal is its amplitude, so it compares directly with the
    // amplitude the signal was made with.
    measures.levelDb = 20.0 * std::log10 (mean (levels) / sine.partials.front().amplitude);
    return measures;
}

DrumMeasures measureDrums (const TestSignal& drums, const std::vector<float>& input, const std::vector<float>& output, double delay, double sampleRate)
{
    const auto ms = [&] (double milliseconds) { return std::lround (milliseconds * 0.001 * sampleRate); };
    const auto inputEnvelope = analyticEnvelope (input);
    const auto outputEnvelope = analyticEnvelope (output);
    // The 1 ms average is fine enough to time onsets and attacks; the 3 ms one hides ripple that
    // would otherwise be counted as extra peaks.
    const auto inputFine = smoothed (inputEnvelope, (int) ms (1.0));
    const auto outputFine = smoothed (outputEnvelope, (int) ms (1.0));
    const auto inputCoarse = smoothed (inputEnvelope, (int) ms (3.0));
    const auto outputCoarse = smoothed (outputEnvelope, (int) ms (3.0));
    const PowerSums power (output);
    const auto length = (long) output.size();

    const auto largest = [] (const std::vector<float>& envelope, long first, long end) {
        long at = first;
        for (long i = first; i < end; ++i)
            if (envelope[(size_t) i] > envelope[(size_t) at])
                at = i;
        return at;
    };

    // Where a hit begins: where its envelope first reaches half of the hit's peak. Pre-echo and
    // a slow attack stay below half, so they show before this point and not in it.
    const auto onsetOf = [&] (const std::vector<float>& envelope, long first, long end) {
        const double peak = envelope[(size_t) largest (envelope, first, end)];
        long at = first;
        while (at < end && envelope[(size_t) at] < 0.5 * peak)
            ++at;
        return at;
    };

    std::vector<double> offsets, ratios, attacks, peakCounts, hitLevels;

    // Takes every second onset, the hits on the beats.
    for (size_t step = 0; step < drums.onsets.size(); step += 2)
    {
        const long onset = drums.onsets[step];
        const auto expected = std::lround (onset + delay);
        // Guards the unchecked indexing below. An onset is found at most 60 ms after the expected
        // place and the peak search reads 121 ms further, 181 in all; backwards it is 30 plus 40
        // ms.
        if (expected + ms (200.0) > length || expected - ms (80.0) < 0)
            continue;

        const long inputStart = onsetOf (inputFine, onset - ms (5.0), onset + ms (60.0));
        const long at = onsetOf (outputFine, expected - ms (30.0), expected + ms (60.0));
        // Each offset is relative to the input's own onset, found by the same rule, so the shape
        // of the hit cancels out. A constant error in the delay disappears later, when the
        // deviation from the mean is taken.
        offsets.push_back ((double) (at - inputStart - std::lround (delay)) * 1000.0 / sampleRate);
        // The early window ends 5 ms before the onset, so the foot of the attack itself is not
        // taken for pre-echo.
        ratios.push_back (power.meanPower (at - ms (40.0), at - ms (5.0)) / std::max (1e-20, power.meanPower (at, at + ms (40.0))));

        // Attack: from the last time the envelope was below 10 % of the hit's peak to the first
        // time it reached 90 %.
        const long peakAt = largest (outputFine, at, at + ms (30.0));
        const double peak = outputFine[(size_t) peakAt];
        // Walks back from the peak, so an earlier pre-echo separated by a quiet gap does not
        // lengthen the attack. If the level never falls below 10 %, the walk stops 40 ms before
        // the onset.
        long tenPercent = peakAt;
        while (tenPercent > at - ms (40.0) && outputFine[(size_t) tenPercent] >= 0.1 * peak)
            --tenPercent;
        long ninetyPercent = tenPercent;
        while (ninetyPercent < peakAt && outputFine[(size_t) ninetyPercent] < 0.9 * peak)
            ++ninetyPercent;
        // If the envelope is last below 10 % at sample 1000 and first reaches 90 % at 1096, the
        // attack is 2 ms at 48 kHz.
        attacks.push_back ((double) (ninetyPercent - tenPercent) * 1000.0 / sampleRate);

        // Distinct peaks: maxima above a quarter of the hit's peak, told apart only by a dip
        // below half of the smaller of two neighbours.
        const long first = at - ms (5.0), end = at + ms (120.0);
        const double highest = outputCoarse[(size_t) largest (outputCoarse, first, end)];
        std::vector<long> peaks;
        const long neighbourhood = ms (1.0);
        for (long i = first; i < end; ++i)
        {
            const double value = outputCoarse[(size_t) i];
            if (value < 0.25 * highest)
                continue;
            bool isMaximum = true;
            // Equal neighbours are allowed, so a flat top yields several maxima in a row; the dip
            // test below merges them into one.
            for (long k = i - neighbourhood; k <= i + neighbourhood && isMaximum; ++k)
                isMaximum = outputCoarse[(size_t) k] <= value;
            if (! isMaximum)
                continue;

            if (peaks.empty())
            {
                peaks.push_back (i);
                continue;
            }
            const long previous = peaks.back();
            double dip = value;
            for (long k = previous; k <= i; ++k)
                dip = std::min (dip, (double) outputCoarse[(size_t) k]);
            // After a peak of 1.0, a maximum of 0.6 counts separately if the level between fell to
            // 0.25, below half of 0.6, but not if it fell only to 0.4. Of two merged maxima the
            // higher stands for the peak, so later ones are judged against it.
            if (dip < 0.5 * std::min (value, (double) outputCoarse[(size_t) previous]))
                peaks.push_back (i);
            else if (value > outputCoarse[(size_t) previous])
                peaks.back() = i;
        }
        peakCounts.push_back ((double) peaks.size());

        const double inputPeak = inputCoarse[(size_t) largest (inputCoarse, onset - ms (5.0), onset + ms (120.0))];
        hitLevels.push_back (20.0 * std::log10 (std::max (highest, 1e-12) / std::max (inputPeak, 1e-12)));
    }

    // No hit had its whole surroundings inside the render, so there is nothing to average.
    if (offsets.empty())
        return { notMeasured, notMeasured, notMeasured, notMeasured, notMeasured };

    DrumMeasures measures;
    // The ratios are averaged as power before taking decibels, so a single bad hit weighs heavily:
    // 0.1 and 0.001 give about -13 dB, not the -20 dB midway between them.
    measures.preEchoDb = 10.0 * std::log10 (mean (ratios) + 1e-20);
    measures.attackMs = median (attacks);
    measures.peaksPerHit = mean (peakCounts);
    measures.jitterMs = rmsDeviation (offsets);
    measures.weakestHitDb = *std::min_element (hitLevels.begin(), hitLevels.end());
    return measures;
}

SteadyMeasures measureChord (const TestSignal& chord, const std::vector<float>& output, double factor, double delay, double sampleRate)
{
    const auto first = toSample (chord.steadyStart, sampleRate, delay);
    const auto end = toSample (chord.steadyEnd, sampleRate, delay);
    if (end > (long) output.size())
        return { notMeasured, notMeasured };

    const auto order = orderFitting (first, end, 15);
    std::vector<double> partials;
    for (const auto& partial : chord.partials)
        if (partial.frequency * factor < 0.45 * sampleRate)
            partials.push_back (partial.frequency * factor);

    // All partials are multiples of the common fundamental: a quarter of its spacing either side.
    const double spacing = chord.fundamental * factor;
    const auto spectrum = averagePowerSpectrum (output, first, end, order, sampleRate);
    // A fundamental of 100 Hz shifted by 2 gives a spacing of 200 Hz: the level window is 240
    // samples at 48 kHz, and bands of 50 Hz either side leave gaps of 100 Hz between adjacent
    // harmonics.
    return { warble (output, first, end, sampleRate / spacing, sampleRate),
             noiseToHarmonic (spectrum, partials, 0.25 * spacing) };
}

SteadyMeasures measureVoice (const TestSignal& voice, const std::vector<float>& output, double factor, double delay, double sampleRate)
{
    const auto first = toSample (voice.steadyStart, sampleRate, delay);
    const auto end = toSample (voice.steadyEnd, sampleRate, delay);
    if (end > (long) output.size())
        return { notMeasured, notMeasured };

    // Up to 3 kHz before the shift: above it the source is weak, and the vibrato would smear the
    // harmonics into each other's bands.
    const auto order = orderFitting (first, end, 14);
    const double fundamental = voice.fundamental * factor;
    std::vector<double> harmonics;
    // The 3 kHz limit moves with the factor, so the same harmonics are judged at every shift
    // unless the sample rate cuts them off. A 200 Hz voice at factor 1.5 is checked from 300 to
    // 4500 Hz, fifteen harmonics either way.
    for (double f = fundamental; f <= 3000.0 * factor && f < 0.45 * sampleRate; f += fundamental)
        harmonics.push_back (f);

    const auto spectrum = averagePowerSpectrum (output, first, end, order, sampleRate);
    // The level window is one period of the nominal shifted fundamental; vibrato moves the real
    // period slightly around it.
    return { warble (output, first, end, sampleRate / fundamental, sampleRate),
             noiseToHarmonic (spectrum, harmonics, 0.25 * fundamental) };
}
} // namespace pitch_sound
