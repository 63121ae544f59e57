#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/InputHistory.h>

/**
    A multi-channel delay for a delay that changes only between blocks: an input history with
    one reader.

    It computes what juce::dsp::DelayLine with linear interpolation computes sample by sample
    (the sample delayed by the integer part, moved towards the next older one by the fraction;
    the delay limited to 0..maximum), but a block at a time. A gain is applied on the way out.

    prepare allocates; the rest runs on the audio thread and does not.
*/
class BlockDelayLine
{
public:
    /** Sizes the ring for the channel count, the longest block and the longest delay. Forgets
        everything written before. */
    void prepare (const juce::dsp::ProcessSpec& spec, int maximumDelayInSamples);
    int getMaximumDelayInSamples() const noexcept { return history.getMaximumDelayInSamples(); }

    void setDelay (float delayInSamples) noexcept;
    float getDelay() const noexcept { return delay.samples; }

    /** Reads the input's channels and samples; the output has at least as many of both. */
    void process (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output, float gain) noexcept;

    void reset() noexcept;

    /** A delay as a reader of an input history uses it: limited to 0..maximum, and split into
        its whole samples and the fraction towards the next older one. */
    struct Delay
    {
        float samples = 0.0f;
        int whole = 0;
        float fraction = 0.0f;

        void set (float delayInSamples, int maximumDelayInSamples) noexcept;
    };

private:
    InputHistory history;
    Delay delay;
};
