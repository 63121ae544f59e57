// The spectral measures of the material without a common period, of the channels and of the top
// of the band, and `measure`, which takes whatever a material calls for (Analysis.h).

#include "Analysis.h"
#include "Spectra.h"

#include <algorithm>
#include <cmath>

namespace pitch_sound
{
namespace
{
using pitch_signals::Material;

// NaN rather than a number, so a missing figure cannot pass for a level. It compares false with
// everything, which is why worstOf tests for it by std::isnan.
constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();
// In Hz. Stray power is counted from here up, so an offset or rumble below it is held against no
// render.
constexpr double lowestCounted = 20.0;

// A half-open range of samples: end may equal the length of the signal, as the checks in
// measurePartials and measureIsolation allow.
struct Stretch
{
    long first = 0, end = 0;
};

/** Input seconds as output samples. */
Stretch stretchOf (double start, double end, double delay, double sampleRate)
{
    // The delay is added before rounding, so a fractional one counts too. From 0.5 s to 1 s at 48
    // kHz with a delay of 1200 samples gives 25200 to 49200.
    return { std::lround (start * sampleRate + delay), std::lround (end * sampleRate + delay) };
}

double decibels (double ratio)
{
    // The ratio is one of powers, hence 10 and not 20: 0.001 gives -30 dB. The small addend turns
    // a ratio of zero into -300 dB instead of minus infinity.
    return 10.0 * std::log10 (ratio + 1e-30);
}

/** What counts as on a component from low to high Hz (a sine where they are equal). */
Band componentBand (const Spectrum& spectrum, double low, double high)
{
    // A noise band is widened at both edges by the tolerance a sine gets there. Where low equals
    // high this is just the band around the sine.
    return { bandAround (spectrum, low, onPartialFraction).low, bandAround (spectrum, high, onPartialFraction).high };
}

// Sets one step of the output against the same step of the input. Both figures are relative to the
// component's power in the input, so a level of 0 dB means the shift kept it.
StepMeasures measureStep (const pitch_signals::Step& step, const std::vector<float>& input, const std::vector<float>& output, double factor, double delay, double sampleRate)
{
    const auto in = stretchOf (step.start, step.end, 0.0, sampleRate);
    const auto out = stretchOf (step.start, step.end, delay, sampleRate);
    // Taken from the input's stretch and used for both spectra, so that they have the same
    // resolution and their powers can be divided.
    const auto order = orderFitting (in.first, in.end, 14);
    const auto inputSpectrum = averagePowerSpectrum (input, in.first, in.end, order, sampleRate, Window::blackmanHarris);
    const auto outputSpectrum = averagePowerSpectrum (output, out.first, out.end, order, sampleRate, Window::blackmanHarris);

    StepMeasures measures { step.low, step.high, notMeasured, notMeasured };
    // Both figures stay NaN here, and worstOf hands an unmeasured image on to the summary.
    if (inputSpectrum.empty() || outputSpectrum.empty())
        return measures;

    // Above the Nyquist frequency nothing of the shifted component belongs in the output.
    const double nyquist = 0.5 * sampleRate;
    const double inputPower = powerIn (inputSpectrum, componentBand (inputSpectrum, step.low, step.high));
    std::vector<Band> shifted;
    // Where the component would land too high, `shifted` stays empty: the level stays NaN and
    // whatever the output holds counts as image. A 15 kHz sine an octave up would be at 30 kHz,
    // over the 24 kHz there are at a rate of 48 kHz.
    if (step.low * factor < nyquist)
    {
        shifted.push_back (componentBand (outputSpectrum, step.low * factor, step.high * factor));
        measures.levelDb = decibels (powerIn (outputSpectrum, shifted.front()) / inputPower);
    }
    const Band span { lowestCounted, nyquist };

    if (step.low == step.high)
    {
        // An image of a sine is itself a narrow line, so the strongest single peak outside the
        // shifted band is the figure.
        measures.imageDb = decibels (strongestPeakOff (outputSpectrum, shifted, span) / inputPower);
    }
    else
    {
        // Noise has no peak to go by: everything off its band counts.
        double total = powerIn (outputSpectrum, span);
        // The band is cut to the span because `total` holds only what lies in the span. Of a band
        // from 22 to 26 kHz at 48 kHz, only the part up to 24 kHz was added and may be taken off.
        for (const auto& band : shifted)
            total -= powerIn (outputSpectrum, { std::max (band.low, span.low), std::min (band.high, span.high) });
        // Rounding can leave the difference slightly below zero, which the logarithm could not
        // take.
        measures.imageDb = decibels (std::max (0.0, total) / inputPower);
    }
    return measures;
}

// An index out of range, such as the -1 of a signal without a probe channel, gives an empty
// channel, which measureIsolation then finds too short to measure.
std::vector<float> channelOf (const Channels& channels, int index)
{
    return index >= 0 && index < (int) channels.size() ? channels[(size_t) index] : std::vector<float> {};
}

/** The mean of every channel: the delay measure's view of a render (for stereo, the mid). */
std::vector<float> mixOf (const Channels& channels)
{
    // The first channel sets the length: a shorter one counts as silent past its end, a longer one
    // is cut.
    std::vector<float> mix (channels[0].size(), 0.0f);
    for (const auto& channel : channels)
        for (size_t i = 0; i < std::min (mix.size(), channel.size()); ++i)
            mix[i] += channel[i];
    for (auto& sample : mix)
        sample *= 1.0f / (float) channels.size();
    return mix;
}

/** The worst of the values by `isWorse`; NaN if any is NaN, so that a step that could not be
    measured is not passed over. */
template <typename IsWorse>
double worstOf (const std::vector<double>& values, IsWorse&& isWorse)
{
    // An empty list gives NaN as well. The first value is taken without asking isWorse, since any
    // comparison with this NaN would be false and leave it in place.
    double worst = notMeasured;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (std::isnan (values[i]))
            return notMeasured;
        if (i == 0 || isWorse (values[i], worst))
            worst = values[i];
    }
    return worst;
}
} // namespace

// What lies between the shifted partials against what lies on them, over the steady part of the
// signal moved by the delay. A render that ends before that part does gives NaN, not a figure from
// a shorter stretch.
double measurePartials (const TestSignal& signal, const std::vector<float>& output, double factor, double delay, double sampleRate)
{
    const auto stretch = stretchOf (signal.steadyStart, signal.steadyEnd, delay, sampleRate);
    if (stretch.end > (long) output.size())
        return notMeasured;

    const auto spectrum = averagePowerSpectrum (output, stretch.first, stretch.end, orderFitting (stretch.first, stretch.end, 16), sampleRate);
    if (spectrum.empty())
        return notMeasured;

    // Partials that land at 0.45 of the rate or higher are not expected in the output: at 48 kHz
    // the limit is 21.6 kHz, so an octave up drops those from 10.8 kHz.
    std::vector<Band> on;
    for (const auto& partial : signal.partials)
        if (partial.frequency * factor < 0.45 * sampleRate)
            on.push_back (bandAround (spectrum, partial.frequency * factor, onPartialFraction));
    if (on.empty())
        return notMeasured;

    // The outer bands are searched for, so the partials may come in any order. The search needs at
    // least one band, which the return above ensures.
    const auto byLow = [] (const Band& a, const Band& b) { return a.low < b.low; };
    const auto lowest = *std::min_element (on.begin(), on.end(), byLow);
    const auto highest = *std::max_element (on.begin(), on.end(), byLow);

    // As far again beyond the outer partials as their own bands reach.
    return offAgainstOnDb (spectrum, on, { 2.0 * lowest.low - 0.5 * (lowest.low + lowest.high), 2.0 * highest.high - 0.5 * (highest.low + highest.high) });
}

// Looks at the probe channel alone, where the first partial is the sine that belongs there.
// Anything else in it from lowestCounted to the Nyquist frequency counts against the render,
// whether it leaked in or was made by the shift.
double measureIsolation (const TestSignal& signal, const Channels& output, double factor, double delay, double sampleRate)
{
    const auto channel = channelOf (output, signal.probeChannel);
    const auto stretch = stretchOf (signal.steadyStart, signal.steadyEnd, delay, sampleRate);
    if (signal.partials.empty() || stretch.end > (long) channel.size())
        return notMeasured;

    const auto spectrum = averagePowerSpectrum (channel, stretch.first, stretch.end, orderFitting (stretch.first, stretch.end, 16), sampleRate);
    if (spectrum.empty())
        return notMeasured;
    const auto sine = signal.partials.front().frequency * factor;
    return offAgainstOnDb (spectrum, { bandAround (spectrum, sine, onPartialFraction) }, { lowestCounted, 0.5 * sampleRate });
}

// The steps are compared with the mid of the input, so `output` has to be a mid as well, which is
// what `measure` passes.
std::vector<StepMeasures> measureSteps (const TestSignal& signal, const std::vector<float>& output, double factor, double delay, double sampleRate)
{
    const auto input = midOf (signal.channels);
    std::vector<StepMeasures> measures;
    for (const auto& step : signal.steps)
        measures.push_back (measureStep (step, input, output, factor, delay, sampleRate));
    return measures;
}

// Fills only the figures the material calls for and leaves the others at their defaults. The delay
// is in samples and may come from another input's render.
Figures measure (const TestSignal& signal, const Channels& output, double factor, double delay, double sampleRate)
{
    Figures figures;
    const auto mid = midOf (output);

    switch (signal.material)
    {
        case Material::sine:
            figures.tone = measureTone (signal, mid, factor, delay, sampleRate);
            break;
        case Material::voice:
            figures.steady = measureVoice (signal, mid, factor, delay, sampleRate);
            break;
        case Material::drums:
            figures.drums = measureDrums (signal, midOf (signal.channels), mid, delay, sampleRate);
            break;
        case Material::chord:
            figures.steady = measureChord (signal, mid, factor, delay, sampleRate);
            figures.noiseToHarmonicDb = measurePartials (signal, mid, factor, delay, sampleRate);
            break;
        case Material::temperedChord:
        case Material::temperedPad:
        case Material::stiffString:
        case Material::twoSources:
            figures.noiseToHarmonicDb = measurePartials (signal, mid, factor, delay, sampleRate);
            break;
        case Material::surroundBeside:
        case Material::surroundAlone:
        case Material::stereoBeside:
        case Material::stereoAlone:
            figures.isolationDb = measureIsolation (signal, output, factor, delay, sampleRate);
            break;
        case Material::highTones:
        case Material::nearNyquist:
        {
            figures.steps = measureSteps (signal, mid, factor, delay, sampleRate);
            std::vector<double> levels, images;
            for (const auto& step : figures.steps)
            {
                // Only sines count for the level, and only if they lie within the flat range both
                // before and after the shift: going up the shifted frequency decides, going down
                // the original one. Images count for every step.
                if (step.low == step.high && std::max (step.low, step.low * factor) <= flatLevelUpTo)
                    levels.push_back (step.levelDb);
                images.push_back (step.imageDb);
            }
            // The level is judged by its distance from 0 dB, so -3 is worse than +2. For images
            // the higher value is worse: -40 before -60.
            figures.worstLevelDb = worstOf (levels, [] (double a, double b) { return std::abs (a) > std::abs (b); });
            figures.worstImageDb = worstOf (images, [] (double a, double b) { return a > b; });
            break;
        }
    }

    return figures;
}

// Needs no pitch factor, since it compares envelopes and not waveforms.
double measureDelay (const TestSignal& signal, const Channels& output, double sampleRate)
{
    return envelopeDelay (mixOf (signal.channels), mixOf (output), (int) (0.1 * sampleRate), (int) (0.4 * sampleRate));
}
} // namespace pitch_sound
