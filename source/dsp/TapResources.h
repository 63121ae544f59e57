#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/HighLowPassFilter.h>
#include <dsp/InputHistory.h>
#include <dsp/PitchShifter.h>
#include <juce/ChannelConfiguration.h>
#include <juce/dsp/SurroundPanner.h>

#include <memory>

/** What a tap is prepared for: the rate, the longest block, and the input and output layouts. */
struct TapLayout
{
    double sampleRate = 0.0;
    int maximumBlockSize = 0;
    juce::AudioChannelSet input, output;

    TapLayout() = default;
    TapLayout (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration);

    bool isPrepared() const noexcept { return sampleRate > 0.0 && maximumBlockSize > 0; }
    bool operator== (const TapLayout& other) const;
    bool operator!= (const TapLayout& other) const { return ! operator== (other); }
};

/**
    Everything of a tap's chain that takes allocating, made for one layout: the buffers, the
    filters' state, the pitch shifter, the panner and, for a tap without a shared history, its
    own. DelayLine::makeResources makes it on any thread without touching the tap, outside every
    lock the audio thread takes; the tap then swaps it in (DelayLine::install) in a moment and
    hands back what it had, to be freed later, outside the lock.

    Made to reuse the chain, it holds only the filters and the panner: the tap keeps its buffers
    and its shifter, which fit the layout already, and clears them.
*/
class TapResources
{
public:
    enum class Chain
    {
        make,
        reuse
    };

    TapResources (const TapLayout& layoutIn, Chain chainIn) : layout (layoutIn), chain (chainIn) {}

    const TapLayout layout;
    const Chain chain;

    juce::AudioBuffer<float> chainOutputBuffer;
    juce::AudioBuffer<float> pitchOutputBuffer;
    juce::AudioBuffer<float> pannerOutputBuffer;
    HighLowPassFilter filters;
    std::unique_ptr<PitchShifter> pitchShifter;
    kdsp::SurroundPanner surroundPanner;
    std::unique_ptr<InputHistory> ownHistory;
    int pitchLatency = 0;
    int maximumDelay = 0;

    JUCE_DECLARE_NON_COPYABLE (TapResources)
};
