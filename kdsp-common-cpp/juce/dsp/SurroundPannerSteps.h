#pragma once

#include <juce/dsp/CenterSplitter.h>
#include <juce/dsp/PanStage.h>
#include <juce/dsp/SurroundPanner.h>

namespace kdsp::surround_steps
{
/** Output channels shared by every surround layout JUCE orders L R C LFE first. */
constexpr size_t left = 0;
constexpr size_t right = 1;
constexpr size_t centre = 2;
constexpr size_t lfe = 3;

/** True for a mono or stereo source and an output with at least the layout's channels. */
bool fitsLayout (const juce::dsp::AudioBlock<const float>& input,
                 const juce::dsp::AudioBlock<float>& output,
                 size_t layoutChannels) noexcept;

/** The 7.1.x panners: sets the pans of the height step's stages and of the three-way
    front/rear stages for a block from a source of numInputs channels. */
void applyEarLevelPans (PanStage& leftRight, PanStage& topBottomLeft, PanStage& topBottomRight, PanStage& frontRearLeft, PanStage& frontRearRight, size_t numInputs);

/** The 7.1.x panners' ear level: pans the source onto L/R, splits each side into a bottom part
    (left in L, right in R) and a top part, which is parked in the C and LFE channels until those
    are rendered, then spreads each bottom part by its three-way stage over rear [A], front [B]
    and side [M]. */
void renderEarLevel (PanStage& leftRight, PanStage& topBottomLeft, PanStage& topBottomRight, PanStage& frontRearLeft, PanStage& frontRearRight, const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output, std::array<size_t, 2> rear, std::array<size_t, 2> side);

/** True when no stage and not the splitter moves a gain over the next numSamples. */
template <size_t NumStages>
bool areSteadyFor (const std::array<PanStage*, NumStages>& stages, const CenterSplitter& splitter, int numSamples) noexcept
{
    for (const auto* stage : stages)
        if (! stage->isSteadyFor (numSamples))
            return false;

    return splitter.isSteadyFor (numSamples);
}

/** True when no stage, not the splitter and not the LFE gain is on its way to a target: until a
    setting changes, every block gives the same steady gains. */
template <size_t NumStages>
bool areSettled (const std::array<PanStage*, NumStages>& stages, const CenterSplitter& splitter, const juce::dsp::Gain<float>& lfeGain) noexcept
{
    for (const auto* stage : stages)
        if (! stage->isSettled())
            return false;

    return splitter.isSettled() && ! lfeGain.isSmoothing();
}

/** While steady: moves every stage and the splitter on as rendering would. */
template <size_t NumStages>
void skipSteady (const std::array<PanStage*, NumStages>& stages, CenterSplitter& splitter, int numSamples) noexcept
{
    for (auto* stage : stages)
        stage->skipSteady (numSamples);

    splitter.skipSteady (numSamples);
}

/** A steady panner's gains, per output channel, from the left and from the right output of
    its first (left/right) stage. */
struct FrontPartGains
{
    std::array<float, SurroundPanner::OutputGains::maximumOutputs> fromLeft {}, fromRight {};
};

/** The centre splitter's share: its L and R inputs carry these gains of the two front parts. */
void addCentreSplit (FrontPartGains& parts, float leftGain, float rightGain, const CenterSplitter& splitter);

/** The 7.1.x panners' bottom parts as steady gains: each front part's bottom share spread by
    its three-way stage over rear [A], front [B] (through the centre split) and side [M]. The
    top shares are left to the caller. */
void addBottomSpread (FrontPartGains& parts,
                      const PanStage& topBottomLeft,
                      const PanStage& topBottomRight,
                      const PanStage& frontRearLeft,
                      const PanStage& frontRearRight,
                      const CenterSplitter& splitter,
                      std::array<size_t, 2> rear,
                      std::array<size_t, 2> side);

/** The gains from the source channels: the front parts' gains through the left/right stage,
    and the LFE gain from every source channel into the LFE channel. */
void toOutputGains (const FrontPartGains& parts,
                    const PanStage& leftRight,
                    float lfeGain,
                    size_t numInputs,
                    size_t numOutputs,
                    SurroundPanner::OutputGains& gains);

/** The LFE channel carries the sum of the source channels through the LFE gain. */
void renderLfe (juce::dsp::Gain<float>& lfeGain,
                const juce::dsp::AudioBlock<const float>& input,
                const juce::dsp::AudioBlock<float>& output);
} // namespace kdsp::surround_steps
