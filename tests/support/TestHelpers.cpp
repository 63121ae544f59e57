#include "TestHelpers.h"

#include <memory>

namespace testing_support
{
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // A zero-length run dispatches at most one message (or sleeps a millisecond when there
        // is none), so the condition is looked at again after every message.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    return true;
}

bool deliverPostedMessages (int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto reached = std::make_shared<bool> (false);

        if (! juce::MessageManager::callAsync ([reached] { *reached = true; }))
            return false;

        if (! pumpMessagesUntil ([reached] { return *reached; }))
            return false;
    }

    return true;
}

juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int at, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, at, value);

    return buffer;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    if (! hasPosition)
        return {};

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (timeSignature);
    return info;
}
} // namespace testing_support
