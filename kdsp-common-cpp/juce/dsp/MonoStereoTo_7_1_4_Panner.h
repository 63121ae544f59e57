#pragma once

#include <juce/dsp/CenterSplitter.h>
#include <juce/dsp/PanStage.h>
#include <juce/dsp/SurroundLayoutPanner.h>

#include <array>

namespace kdsp
{
/**
    Mono or stereo onto 7.1.4 (L R C LFE Lss Rss Tfl Tfr Trl Trr Lrs Rrs). As 7.1.2 at ear
    level; the top part is balanced between the top front and top rear pairs by front/rear.
*/
class MonoStereoTo_7_1_4_Panner : public SurroundLayoutPanner<MonoStereoTo_7_1_4_Panner>
{
public:
    void setFrontRear (float frontRear) override;
    void setTopBottom (float topBottom) override;

private:
    friend class SurroundLayoutPanner<MonoStereoTo_7_1_4_Panner>;

    static constexpr size_t layoutChannels = 12;

    void applyPans (size_t numInputs);
    void renderStages (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output);
    void addSteadyParts (surround_steps::FrontPartGains& parts) const;

    PanStage leftRight;
    PanStage topBottomLeft;
    PanStage topBottomRight;
    PanStage topFrontRearLeft;
    PanStage topFrontRearRight;
    PanStage frontRearLeft;
    PanStage frontRearRight;
    CenterSplitter centerSplitter;
    juce::dsp::Gain<float> lfeGain;

    /** Every pan stage, for what they all get alike: prepare, reset and the rule. */
    std::array<PanStage*, 7> stages() noexcept { return { &leftRight, &topBottomLeft, &topBottomRight, &topFrontRearLeft, &topFrontRearRight, &frontRearLeft, &frontRearRight }; }
};
} // namespace kdsp
