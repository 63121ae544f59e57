#include "LevelMeter.h"
#include "LevelMeterSharedTimer.h"
#include "LevelMeterSubscriber.h"

#include <bit>

namespace
{
constexpr std::uint64_t packPreparedState (std::uint32_t generation, int numChannels) noexcept
{
    return (static_cast<std::uint64_t> (generation) << 32) | static_cast<std::uint32_t> (numChannels);
}

constexpr std::uint32_t generationOf (std::uint64_t state) noexcept { return static_cast<std::uint32_t> (state >> 32); }
constexpr int numChannelsOf (std::uint64_t state) noexcept { return static_cast<int> (static_cast<std::uint32_t> (state)); }

template <typename Sample>
double peakOf (const Sample* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0;

    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return juce::jmax (-static_cast<double> (range.getStart()), static_cast<double> (range.getEnd()));
}
} // namespace

LevelMeter::LevelMeter()
    : preparedState (packPreparedState (0, 2)),
      queue (queueSize),
      timer (SharedTimer::getInstance())
{
    timerSubscription = timer->addMeter (*this);
}

LevelMeter::~LevelMeter()
{
    // Under the timer's list lock, so that a meter going away on another thread cannot overlap
    // the drain that may be running on the message thread.
    timer->withListLocked ([this] {
        subscribers.call ([] (Subscriber& s) { s.reset(); });
        timerSubscription.unsubscribe();
    });
    timer.reset();
}

void LevelMeter::prepareToPlay (int numChannels)
{
    numChannels = juce::jmax (0, numChannels);

    // Called on the host's thread: only record the count. The message thread owns the queue's
    // consuming end and the subscribers, and applies the change on its next tick.
    auto state = preparedState.load (std::memory_order_relaxed);

    while (numChannelsOf (state) != numChannels)
    {
        const auto next = packPreparedState (generationOf (state) + 1, numChannels);

        if (preparedState.compare_exchange_weak (state, next, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
    }
}

int LevelMeter::getNumChannels() const noexcept
{
    return numChannelsOf (preparedState.load (std::memory_order_acquire));
}

std::uint32_t LevelMeter::currentGeneration() const noexcept
{
    return generationOf (preparedState.load (std::memory_order_acquire));
}

sbkt::Subscription LevelMeter::subscribe (Subscriber* subscriber)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (subscriber == nullptr)
        return {};

    subscriber->setNumChannels (getNumChannels());
    return subscribers.add (subscriber);
}

//==============================================================================
template <typename Sample>
void LevelMeter::measureBuffer (const juce::AudioBuffer<Sample>& buffer, int numSamples)
{
    const auto generation = currentGeneration();
    const auto cleared = buffer.hasBeenCleared();
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        pushForGeneration ({ c, cleared ? 0.0 : peakOf (buffer.getReadPointer (c), numSamples) }, generation);
}

void LevelMeter::measure (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    measureBuffer (buffer, numSamples);
}

void LevelMeter::measure (const juce::AudioBuffer<double>& buffer, int numSamples)
{
    measureBuffer (buffer, numSamples);
}

void LevelMeter::measure (const juce::AudioBuffer<float>& buffer)
{
    measure (buffer, buffer.getNumSamples());
}

void LevelMeter::measure (const juce::AudioBuffer<double>& buffer)
{
    measure (buffer, buffer.getNumSamples());
}

void LevelMeter::measure (const juce::dsp::AudioBlock<const float>& block)
{
    const auto generation = currentGeneration();
    const auto numSamples = static_cast<int> (block.getNumSamples());
    const auto numChannels = static_cast<int> (block.getNumChannels());

    for (int c = 0; c < numChannels; ++c)
        pushForGeneration ({ c, peakOf (block.getChannelPointer (static_cast<size_t> (c)), numSamples) }, generation);
}

bool LevelMeter::push (const LevelMessage& message)
{
    return pushForGeneration (message, currentGeneration());
}

bool LevelMeter::pushForGeneration (const LevelMessage& message, std::uint32_t generation)
{
    if (flushMerged (generation) && queue.try_enqueue ({ message, generation }))
        return true;

    // The queue is full (the message thread is stalled, or blocks are tiny): keep the channel's
    // maximum instead of growing the queue. The ballistics only take maxima between two read-outs,
    // so a merged value shows the same as the messages it replaces.
    if (message.channel < 0 || message.channel >= maxMergedChannels)
    {
        droppedMessages.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    const auto channel = static_cast<size_t> (message.channel);
    const auto bit = std::uint64_t { 1 } << channel;

    if ((mergedMask & bit) == 0 || message.peak > mergedPeaks[channel])
        mergedPeaks[channel] = message.peak;

    mergedMask |= bit;
    mergedGeneration = generation;
    return true;
}

bool LevelMeter::flushMerged (std::uint32_t generation)
{
    if (mergedMask == 0)
        return true;

    if (mergedGeneration != generation)
    {
        // Measured before a channel-count change: the message thread would discard them anyway.
        mergedMask = 0;
        return true;
    }

    while (mergedMask != 0)
    {
        const auto channel = std::countr_zero (mergedMask);

        if (! queue.try_enqueue ({ { channel, mergedPeaks[static_cast<size_t> (channel)] }, generation }))
            return false;

        mergedMask &= mergedMask - 1;
    }

    return true;
}

//==============================================================================
void LevelMeter::applyPendingChannelCount()
{
    const auto state = preparedState.load (std::memory_order_acquire);
    const auto generation = generationOf (state);

    if (generation == appliedGeneration)
        return;

    appliedGeneration = generation;

    if (const auto numChannels = numChannelsOf (state); numChannels != appliedNumChannels)
    {
        appliedNumChannels = numChannels;
        subscribers.call ([numChannels] (Subscriber& s) { s.setNumChannels (numChannels); });
    }
}

void LevelMeter::timerCallback()
{
    applyPendingChannelCount();

    QueuedLevel item;

    // One function for the whole drain, not one per message.
    const std::function<void (Subscriber&)> deliver = [&item] (Subscriber& s) { s.onLevelMessage (item.message); };

    while (queue.try_dequeue (item))
    {
        if (item.generation != appliedGeneration)
        {
            // A prepare may have landed after this tick began; a message can never be newer than
            // the state read after it was dequeued, so anything still different is stale.
            applyPendingChannelCount();

            if (item.generation != appliedGeneration)
                continue;
        }

        subscribers.call (deliver);
    }

    subscribers.call ([] (Subscriber& s) { s.onLevelMessagesProcessed(); });
}
