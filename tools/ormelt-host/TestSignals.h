#pragma once

#include <JuceHeader.h>

#include <optional>

namespace ormelt_host
{
enum class TestSignal
{
    demo,
    impulse,
    silence
};

std::optional<TestSignal> findTestSignal (const juce::String& name);

/**
    Builds a generated input.
    - demo: during the first half, a click on every beat at the tempo (accented on the first
      beat of a bar); then a sustained A minor chord; the last fifth is silent so that echoes
      can ring out. Clicks sit in the middle, the chord's third leans left and its fifth right.
    - impulse: one sample of 1.0 at the start of every channel.
    - silence: zeros.
    A mono buffer gets the sum of the stereo sides halved; wider buffers carry the stereo
    signal on their first two channels.
*/
juce::AudioBuffer<float> generateTestSignal (TestSignal signal, int numChannels, double sampleRate, double seconds, double bpm, int beatsPerBar);
} // namespace ormelt_host
