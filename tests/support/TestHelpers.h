#pragma once

#include <JuceHeader.h>

#include <functional>

namespace testing_support
{
/** Runs the message loop of the test's main (message) thread for a while. */
void pumpMessages (int milliseconds = 20);

/** Runs the message loop until the condition holds or the time runs out; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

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
