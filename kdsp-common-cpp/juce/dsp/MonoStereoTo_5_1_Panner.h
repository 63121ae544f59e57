#pragma once

#include <juce/dsp/CenterSplitter.h>
#include <juce/dsp/PanStage.h>
#include <juce/dsp/SurroundPannerImpl.h>
#include <juce/dsp/SurroundPannerSteps.h>

#include <array>

namespace kdsp
{
/**
    Mono or stereo onto 5.1 (L R C LFE Ls Rs). Front/rear balances each front side against
    its surround: -1 surround only, +1 front only, 0 both at full level.
*/
class MonoStereoTo_5_1_Panner : public SurroundPanner::PannerImpl
{
public:
    void prepare (juce::dsp::ProcessSpec spec) override;
    void process (const juce::dsp::AudioBlock<float>& input,
                  juce::dsp::AudioBlock<float>& output,
                  size_t numSamples) override;
    bool processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                            juce::dsp::AudioBlock<float>& output,
                            size_t numSamples,
                            OutputGains& gains) override;
    bool isSettled() noexcept override { return surround_steps::areSettled (stages(), centerSplitter, lfeGain); }
    void setPan (float pan) override;
    void setFrontRear (float frontRear) override;
    void setTopBottom (float) override {}
    void setCenter (float center) override;
    void setLfe (float gain) override;
    void setRule (juce::dsp::PannerRule rule) override;
    void reset() override;

private:
    /** process, or the gains instead when asked for and nothing moves during the block. */
    bool render (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& output, OutputGains* gains);
    bool getSteadyGains (size_t numInputs, int numSamples, OutputGains& gains);
    PanStage leftRight;
    PanStage frontRearLeft;
    PanStage frontRearRight;
    CenterSplitter centerSplitter;
    juce::dsp::Gain<float> lfeGain;

    /** Every pan stage, for what they all get alike: prepare, reset and the rule. */
    std::array<PanStage*, 3> stages() noexcept { return { &leftRight, &frontRearLeft, &frontRearRight }; }
};
} // namespace kdsp
