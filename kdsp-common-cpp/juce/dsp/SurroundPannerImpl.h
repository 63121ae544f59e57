#pragma once

#include <juce/dsp/SurroundPanner.h>

namespace kdsp
{
/** One way of rendering a source layout onto an output layout; chosen by SurroundPannerFactory. */
class SurroundPanner::PannerImpl
{
public:
    using OutputGains = SurroundPanner::OutputGains;

    virtual ~PannerImpl() = default;

    virtual void prepare (juce::dsp::ProcessSpec spec) = 0;
    virtual void process (const juce::dsp::AudioBlock<float>& input,
                          juce::dsp::AudioBlock<float>& output,
                          size_t numSamples) = 0;
    /** As process, or, when no gain moves during the block, only the gains (see
        SurroundPanner::processOrGetGains). Renders by default. */
    virtual bool processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                                    juce::dsp::AudioBlock<float>& output,
                                    size_t numSamples,
                                    OutputGains& gains)
    {
        juce::ignoreUnused (gains);
        process (input, output, numSamples);
        return false;
    }

    /** After a call of processOrGetGains that gave the gains: true when every later block gives
        the same gains for as long as no setting changes. */
    virtual bool isSettled() noexcept { return false; }

    virtual void setPan (float pan) = 0;
    virtual void setFrontRear (float frontRear) = 0;
    virtual void setTopBottom (float topBottom) = 0;
    virtual void setCenter (float center) = 0;
    virtual void setLfe (float gain) = 0;
    virtual void setRule (juce::dsp::PannerRule rule) = 0;
    virtual void reset() = 0;
};
} // namespace kdsp
