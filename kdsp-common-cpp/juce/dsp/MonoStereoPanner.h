/*
 * Declares the panner for outputs without surround channels, which adapts one PanStage to the
 * PannerImpl interface so that only pan and rule have an effect.
 */
#pragma once

#include <juce/dsp/PanStage.h>
#include <juce/dsp/SurroundPannerImpl.h>

namespace kdsp
{
/** Mono => mono copies; mono => stereo pans; stereo => stereo balances. */
class MonoStereoPanner : public SurroundPanner::PannerImpl
{
public:
    void prepare (juce::dsp::ProcessSpec spec) override;
    void process (const juce::dsp::AudioBlock<float>& input,
                  juce::dsp::AudioBlock<float>& output,
                  size_t numSamples) override;
    // Returns true with gains filled in and output untouched, or false once output has been
    // rendered.
    bool processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                            juce::dsp::AudioBlock<float>& output,
                            size_t numSamples,
                            OutputGains& gains) override;
    bool isSettled() noexcept override { return stage.isSettled(); }
    void setPan (float pan) override;
    // Mono and stereo layouts have no channels for these positions, so the values are dropped.
    void setFrontRear (float) override {}
    void setTopBottom (float) override {}
    void setCenter (float) override {}
    void setLfe (float) override {}
    void setRule (juce::dsp::PannerRule rule) override;
    void reset() override;

private:
    PanStage stage;
};
} // namespace kdsp
