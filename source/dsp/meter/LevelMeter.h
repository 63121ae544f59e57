#pragma once

#include "LevelMessage.h"
#include "ReaderWriterQueue.h"

#include <juce/subscribers/SubscriberList.h>
#include <juce/subscribers/Subscription.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/**
    Per-channel peak meter. The audio thread measures blocks into a bounded lock-free queue; the
    module's one 30 Hz timer drains it on the message thread and hands every message to the
    meter's subscribers (LevelMeterSubscriber.h, the display half).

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
    void measureBuffer (const juce::AudioBuffer<Sample>& buffer, int numSamples);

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
