#pragma once

#include <juce/dsp/SurroundPanner.h>

namespace kdsp
{
/** One way of rendering a source layout onto an output layout; chosen by SurroundPannerFactory. */
class SurroundPanner::PannerImpl
{
public:
    virtual ~PannerImpl() = default;

    virtual void prepare (juce::dsp::ProcessSpec spec) = 0;
    virtual void process (const juce::dsp::AudioBlock<float>& input,
                          juce::dsp::AudioBlock<float>& output,
                          size_t numSamples) = 0;
    virtual void setPan (float pan) = 0;
    virtual void setFrontRear (float frontRear) = 0;
    virtual void setTopBottom (float topBottom) = 0;
    virtual void setCenter (float center) = 0;
    virtual void setLfe (float gain) = 0;
    virtual void setRule (juce::dsp::PannerRule rule) = 0;
    virtual void reset() = 0;
};
} // namespace kdsp
