#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce/ChannelConfiguration.h>

#include <memory>

namespace kdsp
{
/**
    Places one mono or stereo signal on an output layout (mono, stereo, 5.1, 7.1.2, 7.1.4),
    or passes a surround signal through when input and output layouts are the same.

    prepare picks the implementation for the input => output pair. The setters take the
    values of the coming block: pan, front/rear and top/bottom in -1..1, centre in 0..1 and
    the LFE as a linear gain. Everything but prepare runs on the audio thread and allocates
    nothing. The source and destination blocks of process must not share memory.
*/
class SurroundPanner
{
public:
    class PannerImpl;

    SurroundPanner();
    ~SurroundPanner();

    SurroundPanner (const SurroundPanner&) = delete;
    SurroundPanner& operator= (const SurroundPanner&) = delete;

    /** The spec carries the output layout's channel count. Returns false when no
        implementation fits the configuration; process then renders silence while enabled. */
    bool prepare (juce::dsp::ProcessSpec spec, const ChannelConfiguration& configuration);

    void process (const juce::dsp::AudioBlock<float>& input,
                  juce::dsp::AudioBlock<float>& output,
                  size_t numSamples);

    void setPan (float pan);
    void setFrontRear (float frontRear);
    void setTopBottom (float topBottom);
    void setCenter (float center);
    void setLfe (float gain);
    void setRule (juce::dsp::PannerRule rule);
    void reset();

    /** Off, the input channels are copied to the output unpanned. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }

    bool hasImplementation() const noexcept { return impl != nullptr; }

private:
    std::unique_ptr<PannerImpl> impl;
    bool enabled = true;
};
} // namespace kdsp
