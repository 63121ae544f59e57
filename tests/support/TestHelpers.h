#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace testing_support
{
/**
    Runs the message loop of the test's main (message) thread until the condition holds or the
    time runs out; returns the condition. Tests wait on a named condition, never for a fixed time.
*/
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/**
    Delivers every message posted so far: a sentinel posted behind them arrives after them. Each
    further round also delivers what the previous round's messages posted in turn.
*/
bool deliverPostedMessages (int rounds = 1);

/** A buffer of silence with one sample of the given value at the same place in every channel. */
juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int at = 0, float value = 1.0f);

/** A play head that reports what a test sets, or nothing. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    bool hasPosition = true;
    juce::Optional<double> bpm;
    juce::Optional<TimeSignature> timeSignature;
};
} // namespace testing_support
