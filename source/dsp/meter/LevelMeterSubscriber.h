#pragma once

#include "LevelMeter.h"
#include "LevelMeterScale.h"

#include <functional>

/** Ballistics of one displayed value: a decaying linear value with a hold after each new maximum. */
struct MeterBallistics
{
    double decayDbPerSecond = 11.7;
    double pendingMax = 0.0;
    double displayed = 0.0;
    juce::uint32 lastMillis = 0;
    double floorDb = -100.0;
    int holdMs = 0;
    juce::uint32 holdRemainingMs = 0;
};

/** What a display keeps per shown channel. */
struct ChannelMeterState
{
    MeterBallistics level;
    MeterBallistics peak;
    bool clipped = false;
};

/**
    Base of every meter display. Keeps the ballistics per channel: a fast level and a slow peak,
    each decaying lazily from the elapsed time when read, and a clip flag.
*/
class LevelMeter::Subscriber
{
public:
    /** Milliseconds since some fixed point, wrapping at 2^32. */
    using Clock = std::function<juce::uint32()>;

    /** Clip threshold: the single-precision 1.001 as seen in double precision. */
    static constexpr double clipThreshold = static_cast<double> (1.001f);

    static constexpr int levelHoldMs = 33;
    static constexpr int peakHoldMs = 2000;

    Subscriber (const LevelMeterScale& scale, int maxChannels);
    virtual ~Subscriber();

    /** The ballistics update. */
    virtual void onLevelMessage (const LevelMessage& message);

    /** Called once after each drain, even when no message arrived. */
    virtual void onLevelMessagesProcessed() {}

    virtual void onNumChannelsChanged (int numChannels) = 0;

    void subscribe (LevelMeter& meter);
    void setSubscription (sbkt::Subscription subscription);
    void unsubscribe();

    /** Shows n channels, or a single channel that collects them all when n exceeds maxChannels. */
    void setNumChannels (int n);
    void reset();

    /** Read-outs: apply the decay since the last read and return the displayed linear value. */
    double getLevel (int channel);
    double getPeak (int channel);

    /**
        Reads out every level and peak as of millisAgo before now, unless it was read out since:
        for a display that was left unread while no read-out could change what it shows, so that
        the next level's hold runs from the same moment as if it had been read all along.
    */
    void catchUpReadOuts (juce::uint32 millisAgo);

    bool isClipping (int channel) const;
    void clearClips();

    void setDecayRate (double dbPerSecond);
    void setPeakHoldTime (int ms);

    const LevelMeterScale& getScale() const noexcept { return *scale; }
    int getNumChannels() const noexcept { return channels.size(); }

    /** How often reset has run: a subscriber that hands levels on tells a reset from a drain by it. */
    juce::uint32 getNumResets() const noexcept { return numResets; }

    /** Replaces the millisecond counter the read-outs use (tests drive time by hand). */
    void setClock (Clock newClock);

    /** The millisecond counter the read-outs use, now. */
    juce::uint32 getClockMillis() const { return clock(); }

private:
    static double readOut (MeterBallistics& ballistics, juce::uint32 now);
    static double decayFactor (juce::uint32 elapsedMs, double dbPerSecond, double floorDb);

    const LevelMeterScale* scale;
    sbkt::Subscription subscription;
    juce::Array<ChannelMeterState> channels;
    double defaultDecayDbPerSecond = 11.7;
    int maxChannels;
    Clock clock;
    juce::uint32 numResets = 0;

    JUCE_DECLARE_NON_COPYABLE (Subscriber)
};
