/*
 * Provides a display for the meter tests that records messages, drains and channel changes, plus a
 * helper that turns the recorded messages into comparable pairs. Messages are also passed on to
 * the base class, so levels, peaks and clips can be read as usual. Time stands still until a test
 * moves the clock, which makes decay exactly predictable.
 */
#pragma once

#include <dsp/meter/LevelMeterSubscriber.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace meter_testing
{
/** A display that records what the meter hands it, with a clock the test moves by hand. */
class RecordingSubscriber : public LevelMeter::Subscriber
{
public:
    explicit RecordingSubscriber (int maxChannels = 64, const LevelMeterScale& scale = LevelMeterScale::getDefault())
        : LevelMeter::Subscriber (scale, maxChannels)
    {
        // The lambda keeps this object's address. The atomic member rules out copying and moving,
        // so the address cannot go stale.
        setClock ([this] { return now; });
    }

    void onLevelMessage (const LevelMessage& message) override
    {
        received.push_back (message);

        // A one-channel display folds all channels into its own, so higher channel numbers are
        // legitimate there.
        if (message.channel >= getNumChannels() && getNumChannels() != 1)
            ++messagesBeyondCount;

        if (std::this_thread::get_id() != messageThread)
            ++callsOffMessageThread;

        if (check)
            check (message, getNumChannels());

        LevelMeter::Subscriber::onLevelMessage (message);
    }

    void onLevelMessagesProcessed() override
    {
        ++drains;
        ++drainsSeen;

        if (std::this_thread::get_id() != messageThread)
            ++callsOffMessageThread;
    }

    void onNumChannelsChanged (int numChannels) override
    {
        channelChanges.push_back (numChannels);

        if (std::this_thread::get_id() != messageThread)
            ++callsOffMessageThread;
    }

    /** Message and the display's channel count when it arrives. */
    std::function<void (const LevelMessage&, int)> check;

    juce::uint32 now = 100000;
    std::vector<LevelMessage> received;
    std::vector<int> channelChanges;
    int drains = 0;
    std::atomic<int> drainsSeen { 0 }; // for other threads that pace themselves by the ticks
    int messagesBeyondCount = 0;
    int callsOffMessageThread = 0;
    // Taken at construction, so the display has to be created on the message thread for
    // callsOffMessageThread to mean anything.
    const std::thread::id messageThread = std::this_thread::get_id();
};

using Received = std::vector<std::pair<int, double>>;

inline Received asPairs (const std::vector<LevelMessage>& messages, size_t from = 0)
{
    Received pairs;
    for (auto i = from; i < messages.size(); ++i)
        pairs.emplace_back (messages[i].channel, messages[i].peak);
    return pairs;
}
} // namespace meter_testing
