#pragma once

#include <juce/dsp/SurroundPannerImpl.h>

namespace kdsp
{
/** A surround input on the same output layout: copied as it is, whatever the settings. */
class SurroundPassthrough : public SurroundPanner::PannerImpl
{
public:
    void prepare (juce::dsp::ProcessSpec) override {}
    void process (const juce::dsp::AudioBlock<float>& input,
                  juce::dsp::AudioBlock<float>& output,
                  size_t numSamples) override;
    void setPan (float) override {}
    void setFrontRear (float) override {}
    void setTopBottom (float) override {}
    void setCenter (float) override {}
    void setLfe (float) override {}
    void setRule (juce::dsp::PannerRule) override {}
    void reset() override {}
};
} // namespace kdsp
