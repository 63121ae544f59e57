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

    /** A new delay takes effect at the next block: at once, or, with a crossfade length set,
        crossfading from the old delay's output to the new one's over that many samples. */
    void setDelay (float delayInSamples) noexcept;
    float getDelay() const noexcept { return delay.samples; }

    /** Allocates (prepare's thread): delay changes from now on crossfade over numSamples. */
    void setCrossfadeLength (int numSamples);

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
    void crossfade (const juce::dsp::AudioBlock<float>& output, size_t offset, int numChannels, int numSamples, float gain) noexcept;

    InputHistory history;
    Delay delay;
    // While a delay change crossfades: the delay it comes from, and how far it has come.
    Delay fadingFrom;
    int fadeLength = 0;
    int fadePosition = 0;
    bool fading = false;
    juce::AudioBuffer<float> fadeBuffer;
};
