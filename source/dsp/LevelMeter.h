#pragma once

#include "LevelMessage.h"
#include "LevelMeterScale.h"

#include <JuceHeader.h>
#include <juce/subscribers/SubscriberList.h>
#include <juce/subscribers/Subscription.h>

#include "ReaderWriterQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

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
    Per-channel peak meter. The audio thread measures blocks into a bounded lock-free queue; the
    module's one 30 Hz timer drains it on the message thread and hands every message to the
    meter's subscribers.

    Threads:
    - audio thread: measure, push (never allocate, never wait);
    - host thread: prepareToPlay (only records the new channel count);
    - message thread: subscribe and the drain, which is the queue's one consumer.
*/
class LevelMeter
{
public:
    class Subscriber;
    class SharedTimer;

    /** The queue holds at least this many messages before further values are merged per channel. */
    static constexpr int queueSize = 100;

    /** Channels whose peaks can still be kept (by maximum) while the queue is full. */
    static constexpr int maxMergedChannels = 64;

    LevelMeter();
    ~LevelMeter();

    /**
        Records the channel count. A different count is applied on the message thread by the next
        tick: the subscribers are resized there and messages measured before this call are discarded.
    */
    void prepareToPlay (int numChannels);

    /** Message thread. Sizes the subscriber to the meter's channel count, then adds it. */
    sbkt::Subscription subscribe (Subscriber* subscriber);

    /** Audio thread: one message per channel of the buffer with the peak of its first numSamples samples. */
    void measure (const juce::AudioBuffer<float>& buffer, int numSamples);
    void measure (const juce::AudioBuffer<double>& buffer, int numSamples);

    /** Audio thread: measures the whole buffer. */
    void measure (const juce::AudioBuffer<float>& buffer);
    void measure (const juce::AudioBuffer<double>& buffer);

    /** Audio thread: measures exactly the channels and samples of the block. */
    void measure (const juce::dsp::AudioBlock<const float>& block);

    /**
        Audio thread. Queues the message; when the queue is full the value is merged by maximum into
        the channel's pending value, which is queued as soon as there is room again. Returns false
        only when the value had to be dropped (queue full and a channel beyond maxMergedChannels).
    */
    bool push (const LevelMessage& message);

    /** The channel count last given to prepareToPlay; 2 until then. */
    int getNumChannels() const noexcept;

    /** How many messages the queue holds without merging. */
    size_t getQueueCapacity() const noexcept { return queue.max_capacity(); }

    /** Values dropped because the queue was full and they could not be merged. */
    std::uint64_t getNumDroppedMessages() const noexcept { return droppedMessages.load (std::memory_order_relaxed); }

private:
    friend class SharedTimer;

    struct QueuedLevel
    {
        LevelMessage message;
        std::uint32_t generation = 0;
    };

    /** Message thread, from the shared timer: the queue's only consumer. */
    void timerCallback();

    void applyPendingChannelCount();
    bool pushForGeneration (const LevelMessage& message, std::uint32_t generation);
    bool flushMerged (std::uint32_t generation);
    std::uint32_t currentGeneration() const noexcept;

    template <typename Sample>
    void measureChannels (const Sample* const* channels, int numChannels, int numSamples);

    // Generation (high 32 bits) and channel count (low 32 bits) of the last prepare, so that the
    // message thread always sees a count together with the generation it belongs to.
    std::atomic<std::uint64_t> preparedState;

    sbkt::SubscriberList<Subscriber> subscribers;
    moodycamel::ReaderWriterQueue<QueuedLevel> queue;
    std::shared_ptr<SharedTimer> timer;
    sbkt::Subscription timerSubscription;

    // Message thread only.
    std::uint32_t appliedGeneration = 0;
    int appliedNumChannels = 2;

    // Audio thread only: peaks that found the queue full, kept by maximum per channel.
    std::array<double, maxMergedChannels> mergedPeaks {};
    std::uint64_t mergedMask = 0;
    std::uint32_t mergedGeneration = 0;

    std::atomic<std::uint64_t> droppedMessages { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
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

    bool isClipping (int channel) const;
    void clearClips();

    void setDecayRate (double dbPerSecond);
    void setPeakHoldTime (int ms);

    const LevelMeterScale& getScale() const noexcept { return *scale; }
    int getNumChannels() const noexcept { return channels.size(); }

    /** Replaces the millisecond counter the read-outs use (tests drive time by hand). */
    void setClock (Clock newClock);

private:
    double readOut (MeterBallistics& ballistics);

    const LevelMeterScale* scale;
    sbkt::Subscription subscription;
    juce::Array<ChannelMeterState> channels;
    double defaultDecayDbPerSecond = 11.7;
    int maxChannels;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (Subscriber)
};
