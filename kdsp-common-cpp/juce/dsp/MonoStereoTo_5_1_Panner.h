#pragma once

#include <juce/dsp/CenterSplitter.h>
#include <juce/dsp/PanStage.h>
#include <juce/dsp/SurroundLayoutPanner.h>

#include <array>

namespace kdsp
{
/**
    Mono or stereo onto 5.1 (L R C LFE Ls Rs). Front/rear balances each front side against
    its surround: -1 surround only, +1 front only, 0 both at full level.
*/
class MonoStereoTo_5_1_Panner : public SurroundLayoutPanner<MonoStereoTo_5_1_Panner>
{
public:
    void setFrontRear (float frontRear) override;
    void setTopBottom (float) override {}

private:
    friend class SurroundLayoutPanner<MonoStereoTo_5_1_Panner>;

    static constexpr size_t layoutChannels = 6;

    void applyPans (size_t numInputs);
    void renderStages (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output);
    void addSteadyParts (surround_steps::FrontPartGains& parts) const;

    PanStage leftRight;
    PanStage frontRearLeft;
    PanStage frontRearRight;
    CenterSplitter centerSplitter;
    juce::dsp::Gain<float> lfeGain;

    /** Every pan stage, for what they all get alike: prepare, reset and the rule. */
    std::array<PanStage*, 3> stages() noexcept { return { &leftRight, &frontRearLeft, &frontRearRight }; }
};
} // namespace kdsp
