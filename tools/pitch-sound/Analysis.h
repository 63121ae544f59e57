#pragma once

#include "PitchTestSignals.h"

#include <complex>
#include <limits>
#include <vector>

/**
    Objective measures of a shifted render against its input. Every measure runs on the mid
    channel ((left + right) / 2) but the channel measures, which watch the lone sine's channel,
    and takes the output's delay against the input, in samples: measured by envelopeDelay
    (measureDelay), or a shifter's own fixed latency. A measure that cannot be taken gives NaN.

    `measure` takes every measure a material calls for. On the brief signals
    (pitch_signals::Length::brief) the same measures run on shorter stretches with shorter
    frames, so a test can judge a shifter in well under a second per case:

        const auto input = pitch_signals::makeSignal (Material::temperedPad, 48000.0, Length::brief);
        shifter.configure ((int) input.channels.size(), ...);
        const auto output = pitch_signals::renderInBlocks (input.channels, 512, latency + 4800,
            [&] (auto in, auto out, int n) { shifter.process (in, out, n); });
        const auto figures = pitch_sound::measure (input, output, factor, latency, 48000.0);
        EXPECT_LE (figures.noiseToHarmonicDb, -20.0);
*/
namespace pitch_sound
{
using pitch_signals::Channels;
using pitch_signals::midOf;
using pitch_signals::TestSignal;

/** A radix-2 complex FFT in double precision, unscaled both ways. */
class Fft
{
public:
    explicit Fft (int order);

    void perform (std::vector<std::complex<double>>& data, bool inverse) const;
    int getSize() const noexcept { return size; }

private:
    int size;
    std::vector<int> reversed;
    std::vector<std::complex<double>> twiddles;
};

/** |analytic signal| of the whole of x (Hilbert transform through one FFT). */
std::vector<float> analyticEnvelope (const std::vector<float>& x);

/** The output's delay against the input: the peak of the cross-correlation of their 2 ms RMS
    envelopes, within -maximumLead ... maximumLag samples, to a fraction of a sample by
    interpolation. An output stream may lead: SoundTouch skips its own latency at the start. */
double envelopeDelay (const std::vector<float>& input, const std::vector<float>& output, int maximumLead, int maximumLag);

struct ToneMeasures
{
    double errorCents = 0.0; // mean frequency against 440 Hz times the factor
    double fmRmsCents = 0.0; // frequency over 5 ms steps: RMS deviation from its mean
    double fmPeakCents = 0.0; // ... and the largest deviation
    double amRmsDb = 0.0; // level over 5 ms steps: RMS deviation from its mean, in dB
    double levelDb = 0.0; // mean level against the input's
};

ToneMeasures measureTone (const TestSignal& sine, const std::vector<float>& output, double factor, double delay, double sampleRate);

struct DrumMeasures
{
    double preEchoDb = 0.0; // 5 to 40 ms before each hit's onset against its first 40 ms (power mean over the hits)
    double attackMs = 0.0; // 10 % to 90 % of the envelope's peak, median over the hits
    double peaksPerHit = 0.0; // distinct envelope peaks within 120 ms of each onset, mean
    double jitterMs = 0.0; // spread (standard deviation) of the hits' onsets against the input's, the mean delay taken off
    double weakestHitDb = 0.0; // the hit that lost most of its peak against the input
};

/** Over the eight hits on the beats (each a kick or a snare with a hat): their pre-windows hold
    only the quiet tail of an offbeat hat. A hit's onset is where its envelope (|analytic
    signal|, 1 ms average) first reaches half its peak, searched from 30 ms before the mean
    delay puts it. */
DrumMeasures measureDrums (const TestSignal& drums, const std::vector<float>& input, const std::vector<float>& output, double delay, double sampleRate);

struct SteadyMeasures
{
    double warbleDb = 0.0; // level over the steady stretch (RMS over one period of the fundamental, 1 ms steps, trend removed): RMS in dB
    double noiseToHarmonicDb = 0.0; // power between the expected shifted partials against power on them
};

SteadyMeasures measureChord (const TestSignal& chord, const std::vector<float>& output, double factor, double delay, double sampleRate);
SteadyMeasures measureVoice (const TestSignal& voice, const std::vector<float>& output, double factor, double delay, double sampleRate);

/** How near a partial a bin must lie to count as on it: 1.5 % of its frequency either side. */
constexpr double onPartialFraction = 0.015;

/** Power between the shifted partials against power on them (onPartialFraction, or the Hann
    window's spread of three bins where that is wider), over the steady stretch, from the lowest
    shifted partial to the highest below 0.45 of the rate, in dB. Any list of partials: the
    chords, the pad, the stiff string, two sources. Frames of up to 2^16 samples (1.4 s at
    48 kHz, 0.73 Hz a bin), shorter on a brief stretch. */
double measurePartials (const TestSignal& signal, const std::vector<float>& output, double factor, double delay, double sampleRate);

/** In the lone sine's channel alone, over the steady stretch: the power off the shifted sine
    (onPartialFraction either side) against the power on it, 20 Hz to the Nyquist frequency, in
    dB, from Hann frames as measurePartials takes them. Beside unrelated channels against
    alone, it shows how much the others pull it. */
double measureIsolation (const TestSignal& signal, const Channels& output, double factor, double delay, double sampleRate);

/** A step of the high tones or the near-Nyquist input, against the same stretch of the input. */
struct StepMeasures
{
    double low = 0.0, high = 0.0; // the input component's frequencies (a sine where equal)

    /** The shifted component's power against the input's, in dB; NaN where it lies above the
        Nyquist frequency. */
    double levelDb = 0.0;

    /** What should not be there, against the input component's power, in dB: for a sine the
        strongest peak off the shifted sine (onPartialFraction either side), for a band of
        noise all the power off the shifted band; 20 Hz to the Nyquist frequency. */
    double imageDb = 0.0;
};

/** Blackman-Harris frames of up to 2^14 samples, fewer on a brief step. */
std::vector<StepMeasures> measureSteps (const TestSignal& signal, const std::vector<float>& output, double factor, double delay, double sampleRate);

/** A shifted tone should keep its level up to here, in and out. */
constexpr double flatLevelUpTo = 18000.0;

/** Everything measured of one render, by the measures its material calls for; the rest NaN. */
struct Figures
{
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();

    ToneMeasures tone { none, none, none, none, none }; // the sine
    DrumMeasures drums { none, none, none, none, none }; // the drums
    SteadyMeasures steady { none, none }; // the voice and the just chord, at a quarter of the harmonic spacing
    double noiseToHarmonicDb = none; // measurePartials: the just and tempered chords, the pad, the stiff string, two sources
    double isolationDb = none; // measureIsolation: the surround and stereo sines, beside others or alone
    std::vector<StepMeasures> steps; // the high tones, near Nyquist

    /** Of the steps' sines at most flatLevelUpTo before and after the shift, the level furthest
        from the input's, with its sign. */
    double worstLevelDb = none;

    /** Of all steps, the highest image. */
    double worstImageDb = none;
};

/** output: the render, every channel, its sample delay + n answering the input's sample n. */
Figures measure (const TestSignal& signal, const Channels& output, double factor, double delay, double sampleRate);

/** envelopeDelay over all channels together, for an output that trails by up to 0.4 s or
    leads by up to 0.1 s. */
double measureDelay (const TestSignal& signal, const Channels& output, double sampleRate);
} // namespace pitch_sound
