#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/ZeroedBuffer.h>

#include <cstdint>

/**
    The recent input, one ring per channel, written once per block and read by any number of
    readers, each at its own delay: every tap delays the same input, so they share one history
    instead of each keeping ten seconds of it.

    Samples are counted from the first block written since the history was prepared. A reader
    says from which sample on it listens; everything older reads as silence, so a tap that joins
    or is reset mid-play starts from silence as if it had its own, fresh delay memory.

    A read computes what juce::dsp::DelayLine with linear interpolation computes sample by sample
    (the sample delayed by the integer part, moved towards the next older one by the fraction),
    in contiguous runs that vectorise. prepare allocates; the rest allocates nothing. The rings
    come zeroed and mapped from the system (see ZeroedBuffer) and are never swept: a reader never
    reads what was not written. Mapped in prepare, they cost the audio thread no page faults as
    the input first reaches them.
*/
class InputHistory
{
public:
    /** Sizes the rings for the channel count, the longest block and the longest delay, and
        starts counting samples afresh. */
    void prepare (int numChannels, int maximumBlockSize, int maximumDelayInSamples);

    /** Starts counting afresh; readers must listen again from their next block. */
    void reset() noexcept;

    /** Appends a block of at most the prepared length. The channels the block does not carry
        are written as silence. */
    void write (const juce::dsp::AudioBlock<const float>& block) noexcept;

    /** The number of the first sample of the last block written. */
    std::int64_t getBlockStart() const noexcept { return blockStart; }

    /** The length of the last block written. */
    int getBlockLength() const noexcept { return blockLength; }

    int getNumChannels() const noexcept { return numChannels; }
    int getMaximumDelayInSamples() const noexcept { return maximumDelay; }
    int getMaximumBlockSize() const noexcept { return maximumBlock; }
    bool isPrepared() const noexcept { return ringLength > 0; }

    /** The last block delayed by delayInt + frac samples (delayInt in 0..maximum, frac in 0..1),
        times the gain, from one channel, for its first numSamples samples. Samples numbered
        below heardSince are silent. No more than the last block's length is read. */
    void read (int channel, int delayInt, float frac, float gain, std::int64_t heardSince, float* output, int numSamples) const noexcept;

    /** Asks the cache for what a read of this delay and length will touch in every channel. The
        regions lie seconds apart in a large buffer, so each would otherwise start with misses. */
    void prefetch (int delayInt, int numSamples) const noexcept;

    //==============================================================================
    /** Sample by number, for a reader that runs behind or ahead of the blocks (a pitch shifter
        catching up on the past). The numbers must lie within the ring: no older than its length
        before the end of the last block. */
    void copy (int channel, std::int64_t firstSample, float* output, int numSamples) const noexcept;

    /** Writes samples by number (channels beyond numSourceChannels as silence), without moving
        the last block: see alignTo. */
    void writeAt (std::int64_t firstSample, const float* const* source, int numSourceChannels, int numSamples) noexcept;

    /** Makes the last block the one that starts at blockStart: reads are taken relative to it,
        as if it had just been written. For a history kept in step with another. */
    void alignTo (std::int64_t newBlockStart, int newBlockLength) noexcept;

    /** The number one past the last sample of the last block. */
    std::int64_t getEnd() const noexcept { return totalWritten; }

private:
    float* getRing (int channel) const noexcept { return storage.get() + static_cast<size_t> (channel) * static_cast<size_t> (ringLength); }
    int ringIndex (std::int64_t sample) const noexcept;

    ZeroedBuffer storage;
    int numChannels = 0;
    int maximumDelay = 0;
    int maximumBlock = 0;
    int ringLength = 0;
    // Where the next block goes in each ring, and the number of the first sample of the last block.
    int writePosition = 0;
    std::int64_t blockStart = 0;
    int blockLength = 0;
    std::int64_t totalWritten = 0;
};
