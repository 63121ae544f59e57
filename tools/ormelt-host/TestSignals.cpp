/*
 * Generates the host's built-in input signals. A name is first mapped to a signal kind, then a
 * cleared buffer of the requested length is filled according to that kind. The demo is always
 * built in stereo from clicks and a chord, then folded to mono or copied into the first two
 * channels.
 */
#include "TestSignals.h"

#include <cmath>

namespace ormelt_host
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void addClick (juce::AudioBuffer<float>& stereo, int start, double sampleRate, float gain)
{
    // A short decaying tone burst: easy to spot in the echoes, free of a DC step.
    const auto length = static_cast<int> (sampleRate * 0.004);

    // At 48 kHz a click lasts 192 samples, by which time the decay has reached exp(-5), under 1%
    // of its start. The second condition cuts off a click that would run past the buffer.
    for (int i = 0; i < length && start + i < stereo.getNumSamples(); ++i)
    {
        const auto t = i / sampleRate;
        const auto value = gain * std::sin (twoPi * 3000.0 * t) * std::exp (-t / 0.0008);

        for (int ch = 0; ch < 2; ++ch)
            stereo.addSample (ch, start + i, static_cast<float> (value));
    }
}

void addChord (juce::AudioBuffer<float>& stereo, int start, int end, double sampleRate)
{
    // The left and right gains of each note add up to 1, so the mono fold-down gives all three
    // notes equal weight.
    struct Note
    {
        double frequency;
        float left;
        float right;
    };

    // A3, C4, E4: root in the middle, third to the left, fifth to the right.
    const Note notes[] { { 220.0, 0.5f, 0.5f }, { 261.63, 0.7f, 0.3f }, { 329.63, 0.3f, 0.7f } };
    const auto fadeIn = static_cast<int> (sampleRate * 0.02);
    const auto fadeOut = static_cast<int> (sampleRate * 0.05);

    for (int i = start; i < end && i < stereo.getNumSamples(); ++i)
    {
        const auto fromStart = i - start;
        const auto toEnd = end - i;
        // The smallest of the three terms wins, so a chord shorter than both fades still starts at
        // zero and ends near it. At 48 kHz the fades take 960 and 2400 samples.
        const auto envelope = static_cast<float> (juce::jmin (1.0, fromStart / (double) fadeIn, toEnd / (double) fadeOut));
        const auto t = (i - start) / sampleRate;

        for (const auto& note : notes)
        {
            const auto phase = twoPi * note.frequency * t;
            const auto value = static_cast<float> (0.3 * (std::sin (phase) + 0.3 * std::sin (2.0 * phase))) * envelope;
            stereo.addSample (0, i, value * note.left);
            stereo.addSample (1, i, value * note.right);
        }
    }
}

juce::AudioBuffer<float> makeDemo (int numSamples, double sampleRate, double bpm, int beatsPerBar)
{
    juce::AudioBuffer<float> stereo (2, numSamples);
    stereo.clear();

    // For 4 s at 48 kHz and 120 bpm, clicks start at 0, 24000, 48000 and 72000; the chord runs
    // from 96000 to 153600, and the rest stays silent.
    const auto clicksEnd = numSamples / 2;
    const auto samplesPerBeat = sampleRate * 60.0 / bpm;

    for (int beat = 0;; ++beat)
    {
        // Computed from the beat number instead of adding a rounded step, so rounding errors do
        // not pile up: at 130 bpm and 48 kHz beat 4 starts at 88615, where four steps of 22154
        // would give 88616.
        const auto start = static_cast<int> (std::llround (beat * samplesPerBeat));

        if (start >= clicksEnd)
            break;

        // The lower bound of 1 keeps the remainder defined when beatsPerBar is zero; every click
        // is then accented.
        addClick (stereo, start, sampleRate, beat % juce::jmax (1, beatsPerBar) == 0 ? 0.8f : 0.5f);
    }

    addChord (stereo, clicksEnd, numSamples - numSamples / 5, sampleRate);

    // Through the default state the chord sounds with its echoes on top of it, which adds up to
    // about twice the input's level: at half level the rendered demo stays below full scale.
    stereo.applyGain (0.5f);
    return stereo;
}
} // namespace

std::optional<TestSignal> findTestSignal (const juce::String& name)
{
    if (name == "demo")
        return TestSignal::demo;
    if (name == "impulse")
        return TestSignal::impulse;
    if (name == "silence")
        return TestSignal::silence;
    // An unknown name gives an empty optional, leaving the caller to report it.
    return {};
}

juce::AudioBuffer<float> generateTestSignal (TestSignal signal, int numChannels, double sampleRate, double seconds, double bpm, int beatsPerBar)
{
    const auto numSamples = static_cast<int> (std::llround (seconds * sampleRate));
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    // The impulse writes to sample 0, which an empty buffer does not have.
    if (numSamples == 0)
        return buffer;

    switch (signal)
    {
        case TestSignal::silence:
            break;

        case TestSignal::impulse:
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.setSample (ch, 0, 1.0f);
            break;

        case TestSignal::demo:
        {
            const auto stereo = makeDemo (numSamples, sampleRate, bpm, beatsPerBar);

            if (numChannels == 1)
            {
                buffer.addFrom (0, 0, stereo, 0, 0, numSamples, 0.5f);
                buffer.addFrom (0, 0, stereo, 1, 0, numSamples, 0.5f);
            }
            else
            {
                // Needs at least two channels in the buffer; further ones keep the zeros from
                // clear().
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, stereo, ch, 0, numSamples);
            }
            break;
        }
    }

    return buffer;
}
} // namespace ormelt_host
