#pragma once

#include <juce/dsp/PanStage.h>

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

/** Pans the source onto L/R, then splits each side into a bottom part (left in L, right in R)
    and a top part, which is parked in the C and LFE channels until those are rendered. */
void renderHeight (PanStage& leftRight,
                   PanStage& topBottomLeft,
                   PanStage& topBottomRight,
                   const juce::dsp::AudioBlock<const float>& input,
                   const juce::dsp::AudioBlock<float>& output);

/** The LFE channel carries the sum of the source channels through the LFE gain. */
void renderLfe (juce::dsp::Gain<float>& lfeGain,
                const juce::dsp::AudioBlock<const float>& input,
                const juce::dsp::AudioBlock<float>& output);
} // namespace kdsp::surround_steps
