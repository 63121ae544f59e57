#pragma once

#include <juce/dsp/CenterSplitter.h>
#include <juce/dsp/PanStage.h>
#include <juce/dsp/SurroundLayoutPanner.h>

#include <array>

namespace kdsp
{
/**
    Mono or stereo onto 7.1.2 (L R C LFE Lss Rss Lrs Rrs Tsl Tsr). Top/bottom splits each
    side between the top side pair and the ear-level channels; front/rear moves the
    ear-level part from rear (-1) over side (0) to front (+1).
*/
class MonoStereoTo_7_1_2_Panner : public SurroundLayoutPanner<MonoStereoTo_7_1_2_Panner>
{
public:
    void setFrontRear (float frontRear) override;
    void setTopBottom (float topBottom) override;

private:
    friend class SurroundLayoutPanner<MonoStereoTo_7_1_2_Panner>;

    static constexpr size_t layoutChannels = 10;

    void applyPans (size_t numInputs);
    void renderStages (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output);
    void addSteadyParts (surround_steps::FrontPartGains& parts) const;

    PanStage leftRight;
    PanStage topBottomLeft;
    PanStage topBottomRight;
    PanStage frontRearLeft;
    PanStage frontRearRight;
    CenterSplitter centerSplitter;
    juce::dsp::Gain<float> lfeGain;

    /** Every pan stage, for what they all get alike: prepare, reset and the rule. */
    std::array<PanStage*, 5> stages() noexcept { return { &leftRight, &topBottomLeft, &topBottomRight, &frontRearLeft, &frontRearRight }; }
};
} // namespace kdsp
