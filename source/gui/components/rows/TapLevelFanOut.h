#pragma once

#include <dsp/meter/LevelMeterSubscriber.h>

#include <functional>
#include <map>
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

    A silent tap costs nothing per tick once every display has settled (see Settling): its
    ticks are left out until a level comes.

    Only for displays of one channel (at most one channel record). Message thread only.
*/
class TapLevelFanOut : public LevelMeter::Subscriber
    , public std::enable_shared_from_this<TapLevelFanOut>
{
public:
    /**
        A display that can tell when ticks without a level change nothing for it: nothing it
        shows could change by its read-outs alone, and nothing waits to be painted.
    */
    class Settling
    {
    public:
        virtual ~Settling() = default;

        /** Asked after each tick handed to the display. */
        virtual bool isSettled() = 0;

        /**
            Before the first tick after ticks that were left out: the display does what those
            ticks' read-outs would have done to its ballistics, the last of them millisAgo.
        */
        virtual void catchUp (juce::uint32 millisAgo) = 0;

    protected:
        /** Something other than a tick may have unsettled the display: the next tick reaches it. */
        void wake()
        {
            if (onWake)
                onWake();
        }

    private:
        friend class TapLevelFanOut;
        std::function<void()> onWake;
    };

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

    /** Ticks left out because the tap was silent and every display had settled. */
    int getNumTicksLeftOut() const noexcept { return ticksLeftOut; }

private:
    void handOnTick (const LevelMessage& loudest, bool sounded);

    sbkt::SubscriberList<LevelMeter::Subscriber> displays;
    struct Entry
    {
        Settling* settling = nullptr; // null: a display that never settles
        bool leftOut = false; // since its last tick
    };

    std::map<LevelMeter::Subscriber*, Entry> entries;
    double tickPeak = 0.0;
    juce::uint32 resetsHandedOn = 0;
    juce::uint32 lastTickMillis = 0;
    bool allSettled = false, leavingOut = false;
    int ticksLeftOut = 0;
    std::function<void()> leaveRegistry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapLevelFanOut)
};
