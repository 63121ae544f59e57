/*
 * Synthesises a sine, a sung voice, a justly tuned chord and a drum pattern from formulas and
 * fixed noise seeds, so the same arguments give the same signal. Each maker takes a silent, named
 * and timed signal from blankSignal, writes samples into its channels and records what a measure
 * needs: the fundamental, the partials or the onsets. Voice, chord and drums are scaled to a fixed
 * peak as the last step, while the sine is written at its final level. makeMix sums the
 * full-length chord, voice and drums, and midOf folds channels to mono.
 */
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

/** Two-pole resonator with unity gain at DC, so a cascade keeps the source's level below the
    first formant. */
class Resonator
{
public:
    // Changes the coefficients but keeps y1 and y2, so a filter can be retuned between syllables
    // without a jump in its memory. The pole radius r stays below 1 for any positive bandwidth,
    // which keeps the filter stable.
    void set (double frequency, double bandwidth, double sampleRate)
    {
        const double r = std::exp (-std::numbers::pi * bandwidth / sampleRate);
        a1 = 2.0 * r * std::cos (twoPi * frequency / sampleRate);
        a2 = -r * r;
        // At a constant input the output settles where y = gain * x + (a1 + a2) * y, so this gain
        // makes y equal x.
        gain = 1.0 - a1 - a2;
    }

    double process (double x)
    {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double a1 = 0.0, a2 = 0.0, gain = 1.0, y1 = 0.0, y2 = 0.0;
};

// Centre frequencies of the three formants, in Hz.
struct Vowel
{
    double f1, f2, f3;
};

/** The glottal flow over one period (phase 0 ... 1): opening along half a cosine, closing along
    a quarter, then closed. Its derivative, which the caller takes, excites the formants. */
double glottalFlow (double phase)
{
    // The pieces meet without a step: at phase 0.4 both cosines give 1, and at 0.56 the closing
    // one reaches 0. The slope does break at 0.56, and that abrupt closure is the main kick to the
    // formants in each period.
    constexpr double opening = 0.4;
    constexpr double closing = 0.16;

    if (phase < opening)
        return 0.5 - 0.5 * std::cos (std::numbers::pi * phase / opening);
    if (phase < opening + closing)
        return std::cos (0.5 * std::numbers::pi * (phase - opening) / closing);
    return 0.0;
}
} // namespace

TestSignal makeSine (double sampleRate, Length length)
{
    auto signal = blankSignal (Material::sine, 2, sampleRate, length, { 3.2, 0.5, 2.7 }, { 1.6, 0.3, 1.3 });
    signal.fundamental = 440.0;
    signal.partials = { { 440.0, 0.25 } };

    const auto samples = (int) signal.channels[0].size();
    const double fade = 0.01 * sampleRate;
    for (int i = 0; i < samples; ++i)
    {
        // Both fades reach exactly 0, at the first and at the last sample.
        const double envelope = rise (i, fade) * rise (samples - 1 - i, fade);
        const auto sample = (float) (0.25 * envelope * std::sin (twoPi * 440.0 * i / sampleRate));
        signal.channels[0][(size_t) i] = sample;
        signal.channels[1][(size_t) i] = sample;
    }

    return signal;
}

TestSignal makeVoice (double sampleRate, Length length)
{
    const bool brief = length == Length::brief;
    auto signal = blankSignal (Material::voice, 2, sampleRate, length, { 4.0, 0.5, 1.7 }, { 1.6, 0.4, 1.2 });
    signal.fundamental = 120.0;

    struct Segment
    {
        double start, end;
        Vowel vowel;
        double pitchRise; // how far the syllable's pitch rises and falls again, as a fraction
    };

    const Vowel a { 730.0, 1090.0, 2440.0 }, i { 270.0, 2290.0, 3010.0 }, u { 300.0, 870.0, 2240.0 },
        e { 530.0, 1840.0, 2480.0 }, o { 570.0, 840.0, 2410.0 };
    // The steady stretch, 0.5 to 1.7 s (brief 0.4 to 1.2 s), must stay inside the first segment,
    // whose pitchRise is 0. A negative rise dips instead: -0.08 takes 120 Hz down to about 110.4
    // Hz mid-syllable. Gaps between segments must exceed the 20 ms tail, because samples are
    // assigned, not added.
    const std::vector<Segment> segments = brief ? std::vector<Segment> { { 0.2, 1.45, a, 0.0 } }
                                                : std::vector<Segment> {
                                                      { 0.2, 1.9, a, 0.0 },
                                                      { 2.05, 2.35, i, 0.08 },
                                                      { 2.4, 2.7, u, 0.12 },
                                                      { 2.75, 3.05, e, 0.06 },
                                                      { 3.1, 3.4, o, 0.1 },
                                                      { 3.45, 3.8, a, -0.08 },
                                                  };

    // Filters, phase and previous flow live outside the loop, so each syllable continues from the
    // state the last one left.
    Resonator formants[3];
    double phase = 0.0;
    double previousFlow = 0.0;
    std::vector<float> voice (signal.channels[0].size(), 0.0f);

    for (const auto& segment : segments)
    {
        formants[0].set (segment.vowel.f1, 80.0, sampleRate);
        formants[1].set (segment.vowel.f2, 90.0, sampleRate);
        formants[2].set (segment.vowel.f3, 120.0, sampleRate);

        const auto first = (int) std::lround (segment.start * sampleRate);
        const auto last = (int) std::lround (segment.end * sampleRate);
        const double attack = 0.03 * sampleRate;
        const double release = 0.07 * sampleRate;

        // The filters ring on a little past the syllable; 20 ms more lets them settle.
        for (int n = first; n < last + (int) (0.02 * sampleRate) && n < (int) voice.size(); ++n)
        {
            const double t = n / sampleRate;
            // Passes 1 in the tail after the syllable, hence the clamp below, which holds the
            // contour at its end value.
            const double through = (double) (n - first) / (last - first);
            const double vibrato = 1.0 + 0.0035 * std::sin (twoPi * 5.5 * t);
            const double contour = 1.0 + segment.pitchRise * std::sin (std::numbers::pi * std::clamp (through, 0.0, 1.0));
            // The phase is summed sample by sample because the frequency keeps changing;
            // multiplying the current frequency by t would bend the pitch wrongly.
            phase += 120.0 * vibrato * contour / sampleRate;
            phase -= std::floor (phase);

            const double flow = glottalFlow (phase);
            // The envelope shapes the excitation, not the filtered output, so the formants ring
            // out naturally once it reaches 0.
            const double envelope = n < last ? rise (n - first, attack) * rise (last - n, release) : 0.0;
            // The sample-to-sample difference stands for the derivative of the flow. Its size
            // depends on the sample rate, which the final scaling to a peak evens out.
            double sample = (flow - previousFlow) * envelope;
            previousFlow = flow;

            for (auto& formant : formants)
                sample = formant.process (sample);

            voice[(size_t) n] = (float) sample;
        }
    }

    signal.channels[0] = voice;
    signal.channels[1] = voice;
    scaleToPeak (signal.channels, 0.3);
    return signal;
}

TestSignal makeChord (double sampleRate, Length length)
{
    auto signal = blankSignal (Material::chord, 2, sampleRate, length, { 4.0, 0.6, 2.6 });

    // Just intonation: every partial of every note is a multiple of C2, so the chord neither
    // beats nor warbles of itself and whatever does comes from the shifter.
    const double c4 = 261.6256;
    // The notes are 4, 5, 6 and 8 times this 65.4064 Hz.
    signal.fundamental = c4 / 4.0;
    const double ratios[] { 1.0, 5.0 / 4.0, 3.0 / 2.0, 2.0 };
    constexpr int numPartials = 12;

    std::vector<double> notes;
    for (double ratio : ratios)
        notes.push_back (c4 * ratio);
    // Notes share some frequencies, such as the second harmonic of C4 and the first of C5 at
    // 523.2512 Hz. The partials list then holds an entry for each, not one merged partial.
    addStruckChord (signal, notes, numPartials, sampleRate);
    return signal;
}

TestSignal makeDrums (double sampleRate, Length length)
{
    const bool brief = length == Length::brief;
    auto signal = blankSignal (Material::drums, 2, sampleRate, length, { 4.0, 0.0, 4.0 }, { 1.6, 0.0, 1.6 });

    // Seconds per eighth note: 0.25 at 120 bpm.
    const double eighth = 60.0 / 120.0 / 2.0;
    const auto samples = (int) signal.channels[0].size();
    // One generator serves every hit, so adding, removing or reordering a noisy voice changes the
    // noise of all that follow.
    Noise noise (11);

    // Mixes one hit into both channels, cut off at the end of the signal: the last full-length hat
    // starts at 3.85 s and would run to 4.05 s. It calls voice exactly once per sample, in order,
    // which the voices below rely on for their running phase and filter state.
    const auto add = [&] (int onset, double seconds, double pan, auto&& voice) {
        const auto gains = panGains (pan);
        const double attack = 0.0005 * sampleRate;
        for (int n = onset; n < std::min (samples, onset + (int) (seconds * sampleRate)); ++n)
        {
            const double t = (n - onset) / sampleRate;
            const double sample = rise (n - onset, attack) * voice (t);
            signal.channels[0][(size_t) n] += (float) (gains[0] * sample);
            signal.channels[1][(size_t) n] += (float) (gains[1] * sample);
        }
    };

    for (int step = 0; step < (brief ? 6 : 16); ++step)
    {
        // Computed from the step number, so rounding errors do not build up along the pattern.
        const auto onset = (int) std::lround ((0.1 + step * eighth) * sampleRate);
        signal.onsets.push_back (onset);

        const bool kick = step % 4 == 0;
        const bool snare = step % 4 == 2;

        if (kick)
        {
            // Starts at 0 for each kick, so every kick's tone begins alike.
            double phase = 0.0;
            add (onset, 0.5, 0.0, [&] (double t) {
                // A falling sine (160 down to 48 Hz) with a short click on top.
                phase += twoPi * (48.0 + 110.0 * std::exp (-t / 0.025)) / sampleRate;
                return 0.9 * std::exp (-t / 0.09) * std::sin (phase) + 0.2 * std::exp (-t / 0.0015) * noise.next();
            });
        }

        if (snare)
        {
            // A one-pole low-pass of the noise; subtracting it from the noise leaves the highs.
            double low = 0.0;
            add (onset, 0.4, 0.0, [&] (double t) {
                // A body of two tones and a rattle of noise with its lows taken out.
                const double white = noise.next();
                low += 0.12 * (white - low);
                const double body = std::sin (twoPi * 190.0 * t) + 0.5 * std::sin (twoPi * 330.0 * t);
                return 0.35 * std::exp (-t / 0.04) * body + 0.45 * std::exp (-t / 0.055) * (white - low);
            });
        }

        double low1 = 0.0, low2 = 0.0;
        // Hats on the beat are louder than those on the offbeats.
        const double level = step % 2 == 0 ? 0.3 : 0.2;
        add (onset, 0.2, 0.25, [&] (double t) {
            // Noise with everything below about 6 kHz taken out twice.
            const double white = noise.next();
            low1 += 0.55 * (white - low1);
            const double once = white - low1;
            low2 += 0.55 * (once - low2);
            return level * std::exp (-t / 0.025) * (once - low2);
        });
    }

    // One factor scales both channels, so the panning survives.
    scaleToPeak (signal.channels, 0.5);
    return signal;
}

// Needs at least one channel, and a second one no shorter than the first. A single channel is
// averaged with itself and so comes back unchanged.
std::vector<float> midOf (const Channels& channels)
{
    std::vector<float> mid (channels[0].size());
    for (size_t i = 0; i < mid.size(); ++i)
        mid[i] = 0.5f * (channels[0][i] + (channels.size() > 1 ? channels[1][i] : channels[0][i]));
    return mid;
}

Channels makeMix (double sampleRate)
{
    // With peaks of 0.3, 0.3 and 0.5, the sum at a gain of 0.7 stays within about 0.77, below full
    // scale.
    const TestSignal parts[] { makeChord (sampleRate), makeVoice (sampleRate), makeDrums (sampleRate) };
    auto mix = silence (2, sampleRate, 4.0);

    for (const auto& part : parts)
        for (size_t ch = 0; ch < mix.size(); ++ch)
            for (size_t i = 0; i < std::min (mix[ch].size(), part.channels[ch].size()); ++i)
                mix[ch][i] += 0.7f * part.channels[ch][i];

    return mix;
}
} // namespace pitch_signals
