#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/ZeroedBuffer.h>

/**
    A multi-channel delay for a delay that changes only between blocks.

    It computes what juce::dsp::DelayLine with linear interpolation computes sample by sample
    (the sample delayed by the integer part, moved towards the next older one by the fraction;
    the delay limited to 0..maximum), but a block at a time: the block is written into a ring
    buffer and read back in contiguous runs, so the work vectorises instead of costing two calls
    and two integer divisions per sample. A gain is applied on the way out.

    prepare allocates; the rest runs on the audio thread and does not. The ring comes zeroed from
    the system (see ZeroedBuffer) and is never swept as a whole: only what has been written since
    it was last zero is cleared.
*/
class BlockDelayLine
{
public:
    /** Sizes the ring for the channel count, the longest block and the longest delay. Clears it. */
    void prepare (const juce::dsp::ProcessSpec& spec, int maximumDelayInSamples);
    int getMaximumDelayInSamples() const noexcept { return maximumDelay; }

    void setDelay (float delayInSamples) noexcept;
    float getDelay() const noexcept { return delay; }

    /** Reads the input's channels and samples; the output has at least as many of both. */
    void process (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output, float gain) noexcept;

    void reset() noexcept;

    /** Asks the cache for the ring regions the next block of this length will touch. The
        regions lie seconds apart in a large buffer, so each would otherwise start with misses. */
    void prefetch (int numSamples) const noexcept;

private:
    void processChannel (float* ring, const float* input, float* output, int numSamples, float gain, int written) const noexcept;
    float* getRing (int channel) const noexcept { return storage.get() + static_cast<size_t> (channel) * static_cast<size_t> (ringLength); }
    void clearWritten() noexcept;

    ZeroedBuffer storage;
    // Each channel's ring has been written from its start up to here since it was last all zero.
    int writtenLength = 0;
    int numChannels = 0;
    int maximumDelay = 0;
    int maximumBlock = 0;
    int ringLength = 0;
    int writePosition = 0;
    float delay = 0.0f;
    int delayInt = 0;
    float delayFrac = 0.0f;
};
