#pragma once

#include <dsp/meter/LevelMeterSubscriber.h>

#include <functional>
#include <memory>

class DelayLineList;

/**
    Hands a tap's levels to all of the tap's delay points through one subscription to its meter.

    A meter hands every message to every subscriber: a tap onto 7.1.4 measures twelve channels
    a block, and with a point in each of nine rows that is over a hundred calls a block for
    every tap. The points show one channel that follows the loudest, and their ballistics only
    take maxima between two read-outs: so the fan-out keeps the largest level of a tick and
    hands each point that one message, then the end of the tick. What a point shows is exactly
    what the meter's own messages would have made of it.

    Only for displays of one channel (at most one channel record). Message thread only.
*/
class TapLevelFanOut : public LevelMeter::Subscriber
    , public std::enable_shared_from_this<TapLevelFanOut>
{
public:
    /** Subscribes itself with the function given; an empty subscription leaves it unfed. */
    explicit TapLevelFanOut (const std::function<sbkt::Subscription (LevelMeter::Subscriber*)>& subscribeToMeter);
    ~TapLevelFanOut() override;

    /**
        A one-channel display of the tap's levels, through the fan-out of that tap (made on first
        use, gone with its last display). A tap that is not in the list gives an empty
        subscription, as the list itself does.
    */
    static sbkt::Subscription subscribe (DelayLineList& list, int id, LevelMeter::Subscriber* display);

    /** Sizes the display to the meter's channels and adds it. Keeps this fan-out alive until it runs. */
    sbkt::Subscription add (LevelMeter::Subscriber* display);

    size_t getNumDisplays() const noexcept { return displays.size(); }

    /** Fan-outs made by subscribe that are still alive: one per tap that has displays. */
    static size_t getNumShared();

    void onLevelMessage (const LevelMessage& message) override;
    void onLevelMessagesProcessed() override;
    void onNumChannelsChanged (int numChannels) override;

private:
    sbkt::SubscriberList<LevelMeter::Subscriber> displays;
    double tickPeak = 0.0;
    juce::uint32 resetsHandedOn = 0;
    std::function<void()> leaveRegistry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapLevelFanOut)
};
