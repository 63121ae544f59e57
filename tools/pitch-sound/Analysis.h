#pragma once

#include "PitchTestSignals.h"

#include <complex>
#include <vector>

/**
    Objective measures of a shifted render against its input. Every measure runs on the mid
    channel ((left + right) / 2) and takes the output's delay against the input, in samples, as
    measured by envelopeDelay. A measure that cannot be taken gives NaN.
*/
namespace pitch_sound
{
using pitch_signals::Channels;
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

std::vector<float> midOf (const Channels& channels);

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
} // namespace pitch_sound
