// The signals without a common period, and those at the top of the band (PitchTestSignals.h).

#include "PitchTestSignals.h"
#include "PitchTestSynthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pitch_signals
{
namespace
{
using namespace synthesis;

/** C3 E3 G3 C4. */
std::vector<double> temperedCMajor()
{
    return { noteFrequency (48.0), noteFrequency (52.0), noteFrequency (55.0), noteFrequency (60.0) };
}

struct HeldNote
{
    double frequency = 0.0;
    int numPartials = 0;
    double amplitude = 0.0; // of the first harmonic
    double oddTilt = 1.0; // harmonic k at amplitude / k^tilt, the odd ones ...
    double evenTilt = 1.0; // ... and the even ones
    double pan = 0.0;
    double start = 0.0; // seconds
    double attack = 0.0; // seconds
};

/** Rises from the note's start over its attack, holds, and falls over the signal's last
    `release` seconds. */
void addHeldNote (TestSignal& signal, const HeldNote& note, double release, Noise& phases, double sampleRate)
{
    const auto length = (int) signal.channels[0].size();
    const auto start = (int) std::lround (note.start * sampleRate);
    const double attack = note.attack * sampleRate;
    const double fade = release * sampleRate;
    const auto gains = panGains (note.pan);

    for (int k = 1; k <= note.numPartials; ++k)
    {
        const Partial partial { note.frequency * k, note.amplitude / std::pow (k, k % 2 == 1 ? note.oddTilt : note.evenTilt) };
        addSine (signal.channels, gains, sampleRate, start, partial, std::numbers::pi * phases.next(), [&] (int n) {
            return rise (n - start, attack) * rise (length - 1 - n, fade);
        });
        signal.partials.push_back (partial);
    }
}

/** x scaled to peak at `peak` and cut or padded with silence to `length` samples. */
std::vector<float> fitted (std::vector<float> x, double peak, size_t length)
{
    Channels one { std::move (x) };
    scaleToPeak (one, peak);
    one[0].resize (length, 0.0f);
    return one[0];
}

/** The lone sine of the channel measures: 1 kHz at -30 dBFS, faded in and out over 10 ms,
    steady over the middle of the signal. */
TestSignal makeLoneSine (Material material, int numChannels, int probeChannel, double sampleRate, Length length)
{
    auto signal = blankSignal (material, numChannels, sampleRate, length, { 4.0, 0.5, 3.5 });
    signal.fundamental = 1000.0;
    signal.partials = { { 1000.0, 0.03 } };
    signal.probeChannel = probeChannel;

    std::vector<double> gains ((size_t) numChannels, 0.0);
    gains[(size_t) probeChannel] = 1.0;
    const auto samples = (int) signal.channels[0].size();
    const double fade = 0.01 * sampleRate;
    addSine (signal.channels, gains, sampleRate, 0, signal.partials.front(), 0.0, [&] (int n) {
        return rise (n, fade) * rise (samples - 1 - n, fade);
    });
    return signal;
}

/** Steady components one after another from 0.1 s, each faded in and out over 10 ms, measured
    over its middle. A component is a sine (low == high) or noise from low to high Hz: 400 sines
    at random frequencies and phases, band-limited exactly. */
TestSignal makeSteps (Material material, const std::vector<Step>& components, double sampleRate, Length length)
{
    const bool brief = length == Length::brief;
    const double sounding = brief ? 0.28 : 0.8;
    const double gap = brief ? 0.05 : 0.1;
    const double measured = brief ? 0.1 : 0.4;
    constexpr double level = 0.25; // -12 dBFS: a sine's amplitude, a band's RMS times sqrt 2

    const double end = 0.1 + (double) components.size() * (sounding + gap);
    auto signal = blankSignal (material, 2, sampleRate, length, { end, 0.1, end - gap }, { end, 0.1, end - gap });

    Noise noise (23);
    const double fade = 0.01 * sampleRate;
    const std::vector<double> gains { 1.0, 1.0 };

    for (size_t c = 0; c < components.size(); ++c)
    {
        const double from = 0.1 + (double) c * (sounding + gap);
        const auto first = (int) std::lround (from * sampleRate);
        const auto last = (int) std::lround ((from + sounding) * sampleRate) - 1;
        const auto envelope = [&] (int n) { return n <= last ? rise (n - first, fade) * rise (last - n, fade) : 0.0; };
        const auto& component = components[c];

        if (component.low == component.high)
            addSine (signal.channels, gains, sampleRate, first, { component.low, level }, 0.0, envelope);
        else
            for (int k = 0; k < 400; ++k)
            {
                const double frequency = component.low + (component.high - component.low) * 0.5 * (1.0 + noise.next());
                addSine (signal.channels, gains, sampleRate, first, { frequency, level / std::sqrt (400.0) }, std::numbers::pi * noise.next(), envelope);
            }

        const double margin = 0.5 * (sounding - measured);
        signal.steps.push_back ({ from + margin, from + sounding - margin, component.low, component.high });
        if (component.low == component.high)
            signal.partials.push_back ({ component.low, level });
    }

    return signal;
}
} // namespace

TestSignal makeTemperedChord (double sampleRate, Length length)
{
    auto signal = blankSignal (Material::temperedChord, 2, sampleRate, length, { 4.0, 0.6, 2.6 });

    // No two notes share a period: E3 is 2^(4/12) above C3, not 5/4, so the partials of the
    // chord never line up and a splice that fits one note tears another.
    addStruckChord (signal, temperedCMajor(), 8, sampleRate);
    return signal;
}

TestSignal makeTemperedPad (double sampleRate, Length length)
{
    const bool brief = length == Length::brief;
    auto signal = blankSignal (Material::temperedPad, 2, sampleRate, length, { 4.0, 0.6, 3.4 });

    const double pans[] { -0.3, 0.1, 0.3, -0.1 };
    const auto notes = temperedCMajor();
    Noise phases (13);
    for (size_t note = 0; note < notes.size(); ++note)
        addHeldNote (signal, { notes[note], 8, 0.25, 1.5, 1.5, pans[note], 0.1, brief ? 0.2 : 0.4 }, brief ? 0.2 : 0.4, phases, sampleRate);

    scaleToPeak (signal.channels, 0.3);
    return signal;
}

TestSignal makeStiffString (double sampleRate, Length length)
{
    auto signal = blankSignal (Material::stiffString, 2, sampleRate, length, { 4.0, 0.6, 2.6 });

    // A low piano string is stiff enough to stretch its partials apart: no period repeats, and
    // the upper partials of the one note beat against any harmonic series a shifter assumes.
    constexpr double f0 = 55.0;
    constexpr double inharmonicity = 4.0e-4;
    const auto start = (int) std::lround (0.1 * sampleRate);
    const auto gains = panGains (0.0);
    Noise phases (17);

    for (int n = 1; n <= 24; ++n)
    {
        const Partial partial { n * f0 * std::sqrt (1.0 + inharmonicity * n * n), 0.25 / std::pow (n, 0.9) };
        addStruckPartial (signal.channels, gains, sampleRate, start, partial, 0.3 + 0.12 * n, std::numbers::pi * phases.next(), 0.25);
        signal.partials.push_back (partial);
    }

    scaleToPeak (signal.channels, 0.3);
    return signal;
}

TestSignal makeTwoSources (double sampleRate, Length length)
{
    const bool brief = length == Length::brief;
    auto signal = makeTemperedPad (sampleRate, length);
    signal.name = nameOf (Material::twoSources);
    signal.material = Material::twoSources;
    signal.steadyStart = brief ? 0.35 : 0.9;

    // Odd harmonics stronger, as a reed's; 40 cents off the pad's tuning, so neither source's
    // period fits the other's. Its partials keep 2.4 % (25 Hz) or more from the pad's: a pair
    // closer than a 100 ms window resolves would judge the window, not the shifter.
    Noise phases (19);
    addHeldNote (signal, { noteFrequency (65.4), 10, 0.08, 1.0, 1.6, 0.5, brief ? 0.2 : 0.5, 0.06 }, brief ? 0.2 : 0.4, phases, sampleRate);
    scaleToPeak (signal.channels, 0.35);
    return signal;
}

TestSignal makeSurroundSine (double sampleRate, bool besideOthers, Length length)
{
    constexpr int ls = 4;
    auto signal = makeLoneSine (besideOthers ? Material::surroundBeside : Material::surroundAlone,
                                6,
                                ls,
                                sampleRate,
                                length);
    if (! besideOthers)
        return signal;

    const auto samples = signal.channels[0].size();
    signal.channels[0] = fitted (midOf (makeTemperedChord (sampleRate, length).channels), 0.5, samples);
    signal.channels[1] = fitted (midOf (makeStiffString (sampleRate, length).channels), 0.5, samples);
    signal.channels[2] = fitted (midOf (makeVoice (sampleRate, length).channels), 0.5, samples);
    signal.channels[5] = fitted (midOf (makeDrums (sampleRate, length).channels), 0.5, samples);

    // The LFE: E1 and A1 by turns, half a second each, with a little of their octaves.
    Channels bass (1, std::vector<float> (samples, 0.0f));
    const double noteLength = 0.5 * sampleRate;
    for (int note = 0; note * noteLength < (double) samples; ++note)
    {
        const auto start = (int) (note * noteLength);
        const double f0 = noteFrequency (note % 2 == 0 ? 28.0 : 33.0);
        for (int k = 1; k <= 2; ++k)
            addSine (bass, { 1.0 }, sampleRate, start, { f0 * k, 1.0 / k }, 0.0, [&] (int n) {
                return rise (n - start, 0.02 * sampleRate) * rise (start + noteLength - n, 0.05 * sampleRate);
            });
    }
    signal.channels[3] = fitted (bass[0], 0.5, samples);
    return signal;
}

TestSignal makeStereoSine (double sampleRate, bool besideOthers, Length length)
{
    auto signal = makeLoneSine (besideOthers ? Material::stereoBeside : Material::stereoAlone, 2, 1, sampleRate, length);
    if (besideOthers)
        signal.channels[0] = fitted (midOf (makeTemperedPad (sampleRate, length).channels), 0.5, signal.channels[0].size());
    return signal;
}

TestSignal makeHighTones (double sampleRate, Length length)
{
    std::vector<Step> tones;
    for (double frequency : { 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 20000.0 })
        tones.push_back ({ 0.0, 0.0, frequency, frequency });
    return makeSteps (Material::highTones, tones, sampleRate, length);
}

TestSignal makeNearNyquist (double sampleRate, Length length)
{
    const double nyquist = 0.5 * sampleRate;
    std::vector<Step> components;
    for (double frequency : { 20000.0, 21000.0, 22000.0, 23000.0 })
        if (frequency < nyquist)
            components.push_back ({ 0.0, 0.0, frequency, frequency });
    components.push_back ({ 0.0, 0.0, 20000.0, 0.98 * nyquist });
    return makeSteps (Material::nearNyquist, components, sampleRate, length);
}

TestSignal makeSignal (Material material, double sampleRate, Length length)
{
    switch (material)
    {
        case Material::sine: return makeSine (sampleRate, length);
        case Material::voice: return makeVoice (sampleRate, length);
        case Material::chord: return makeChord (sampleRate, length);
        case Material::drums: return makeDrums (sampleRate, length);
        case Material::temperedChord: return makeTemperedChord (sampleRate, length);
        case Material::temperedPad: return makeTemperedPad (sampleRate, length);
        case Material::stiffString: return makeStiffString (sampleRate, length);
        case Material::twoSources: return makeTwoSources (sampleRate, length);
        case Material::surroundBeside: return makeSurroundSine (sampleRate, true, length);
        case Material::surroundAlone: return makeSurroundSine (sampleRate, false, length);
        case Material::stereoBeside: return makeStereoSine (sampleRate, true, length);
        case Material::stereoAlone: return makeStereoSine (sampleRate, false, length);
        case Material::highTones: return makeHighTones (sampleRate, length);
        case Material::nearNyquist: return makeNearNyquist (sampleRate, length);
    }
    return {};
}

const char* nameOf (Material material)
{
    switch (material)
    {
        case Material::sine: return "sine";
        case Material::voice: return "voice";
        case Material::chord: return "chord";
        case Material::drums: return "drums";
        case Material::temperedChord: return "et-chord";
        case Material::temperedPad: return "et-pad";
        case Material::stiffString: return "stiff-string";
        case Material::twoSources: return "two-sources";
        case Material::surroundBeside: return "surround-beside";
        case Material::surroundAlone: return "surround-alone";
        case Material::stereoBeside: return "stereo-beside";
        case Material::stereoAlone: return "stereo-alone";
        case Material::highTones: return "high-tones";
        case Material::nearNyquist: return "near-nyquist";
    }
    return "";
}

Channels renderInBlocks (const Channels& input, int blockSize, int tailSamples, const BlockProcess& process)
{
    const auto numChannels = input.size();
    const auto length = (int) input[0].size();
    const auto total = length + tailSamples;
    Channels output (numChannels, std::vector<float> ((size_t) total, 0.0f));
    Channels block (numChannels, std::vector<float> ((size_t) blockSize, 0.0f));
    std::vector<const float*> in (numChannels);
    std::vector<float*> out (numChannels);

    for (int done = 0; done < total; done += blockSize)
    {
        const int n = std::min (blockSize, total - done);
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < n; ++i)
                block[ch][(size_t) i] = done + i < length ? input[ch][(size_t) (done + i)] : 0.0f;
            in[ch] = block[ch].data();
            out[ch] = output[ch].data() + done;
        }
        process (in.data(), out.data(), n);
    }

    return output;
}
} // namespace pitch_signals
