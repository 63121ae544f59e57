#pragma once

#include "PitchTestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

/**
    What the pitch test signals are built from (PitchTestSignals.cpp, PitchTestMaterial.cpp).
    Everything is computed in double and from the sample index, so a signal is the same at
    every length and on every machine.
*/
namespace pitch_signals::synthesis
{
constexpr double twoPi = 2.0 * std::numbers::pi;

inline Channels silence (int numChannels, double sampleRate, double seconds)
{
    return Channels ((size_t) numChannels, std::vector<float> ((size_t) std::lround (sampleRate * seconds), 0.0f));
}

/** How long a signal lasts and where it holds still, in seconds. */
struct Timing
{
    double seconds = 0.0;
    double steadyStart = 0.0;
    double steadyEnd = 0.0;
};

/** Silence, named and timed as `length` asks: most brief signals share one timing. */
inline TestSignal blankSignal (Material material, int numChannels, double sampleRate, Length length, Timing full, Timing brief = { 1.6, 0.35, 1.3 })
{
    const auto& timing = length == Length::brief ? brief : full;
    TestSignal signal;
    signal.name = nameOf (material);
    signal.material = material;
    signal.channels = silence (numChannels, sampleRate, timing.seconds);
    signal.steadyStart = timing.steadyStart;
    signal.steadyEnd = timing.steadyEnd;
    return signal;
}

/** A fixed sequence, so every run (and every machine) judges the same noise. */
class Noise
{
public:
    explicit Noise (uint32_t seed) : state (seed) {}

    /** Uniform in -1 ... 1. */
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state;
};

/** 0 ... 1 over `length` samples along half a cosine: onsets and fades without clicks. */
inline double rise (double position, double length)
{
    if (position <= 0.0)
        return 0.0;
    if (position >= length)
        return 1.0;
    return 0.5 - 0.5 * std::cos (std::numbers::pi * position / length);
}

inline void scaleToPeak (Channels& channels, double peak)
{
    float largest = 0.0f;
    for (const auto& channel : channels)
        for (float sample : channel)
            largest = std::max (largest, std::abs (sample));

    if (largest > 0.0f)
        for (auto& channel : channels)
            for (float& sample : channel)
                sample = (float) (sample * peak / largest);
}

/** Left and right gains of a constant-power pan, -1 (left) ... 1 (right). */
inline std::vector<double> panGains (double pan)
{
    const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
    return { std::cos (angle), std::sin (angle) };
}

/** Adds a sine from sample `start` to the end, its time counted from `start`, shaped by
    envelope (n), into every channel with a gain in `gains` (as many as channels, or fewer). */
template <typename Envelope>
void addSine (Channels& channels, const std::vector<double>& gains, double sampleRate, int start, const Partial& partial, double initialPhase, Envelope&& envelope)
{
    const auto length = (int) channels[0].size();
    const auto used = std::min (gains.size(), channels.size());
    for (int n = std::max (0, start); n < length; ++n)
    {
        const double t = (n - start) / sampleRate;
        const double sample = partial.amplitude * envelope (n) * std::sin (twoPi * partial.frequency * t + initialPhase);
        for (size_t ch = 0; ch < used; ++ch)
            channels[ch][(size_t) n] += (float) (gains[ch] * sample);
    }
}

/** A struck partial: a 2 ms attack at `start`, then an exponential decay, faded out over the
    last `fadeSeconds` of the signal. */
inline void addStruckPartial (Channels& channels, const std::vector<double>& gains, double sampleRate, int start, const Partial& partial, double decayPerSecond, double initialPhase, double fadeSeconds)
{
    const auto length = (int) channels[0].size();
    const double attack = 0.002 * sampleRate;
    const double fade = fadeSeconds * sampleRate;
    addSine (channels, gains, sampleRate, start, partial, initialPhase, [&] (int n) {
        const double t = (n - start) / sampleRate;
        return rise (n - start, attack) * std::exp (-decayPerSecond * t) * rise (length - 1 - n, fade);
    });
}

/** Four notes struck together at 0.1 s, panned a little apart, each of numPartials harmonics
    that start brighter and die sooner the higher they lie, as a struck string's do; faded out
    over the last 0.25 s and scaled to peak at 0.3. Adds the partials to the signal's list. */
inline void addStruckChord (TestSignal& signal, const std::vector<double>& notes, int numPartials, double sampleRate)
{
    const double pans[] { -0.3, 0.1, 0.3, -0.1 };
    const auto start = (int) std::lround (0.1 * sampleRate);
    Noise phases (7);

    for (size_t note = 0; note < notes.size(); ++note)
    {
        const auto gains = panGains (pans[note % std::size (pans)]);
        for (int k = 1; k <= numPartials; ++k)
        {
            const Partial partial { notes[note] * k, 0.25 / std::pow (k, 1.2) };
            const double decayPerSecond = 0.6 + 0.25 * k;
            addStruckPartial (signal.channels, gains, sampleRate, start, partial, decayPerSecond, std::numbers::pi * phases.next(), 0.25);
            signal.partials.push_back (partial);
        }
    }

    scaleToPeak (signal.channels, 0.3);
}

/** 440 Hz times 2^((note - 69) / 12): equal temperament, A4 = 69. */
inline double noteFrequency (double midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0);
}
} // namespace pitch_signals::synthesis
