#pragma once

#include <juce/dsp/RampedPanner.h>

namespace kdsp
{
/**
    Moves part of a left/right pair into a centre channel. Centre 0 leaves the pair alone,
    0.5 adds L + R to the centre at full level, 1 moves everything to the centre:
    C = (L + R) * min (1, 2c), L and R * min (1, 2 - 2c).
*/
struct CenterSplitter
{
    RampedPanner leftPanner;
    RampedPanner rightPanner;
    juce::AudioBuffer<float> scratch;

    CenterSplitter();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void setCenter (float center);
    void setRule (juce::dsp::PannerRule rule);

    /** Source: (L, R); destination: (L, R, C). The source may be the destination's pair. */
    void process (const juce::dsp::AudioBlock<const float>& source,
                  const juce::dsp::AudioBlock<float>& destination);

    /** True when no gain changes over the next numSamples. */
    bool isSteadyFor (int numSamples) const noexcept;

    /** While steady: moves the panners on as process would. */
    void skipSteady (int numSamples) noexcept;

    /** True when the gains stay as they are for as long as the centre does. */
    bool isSettled() const noexcept { return leftPanner.isSettled() && rightPanner.isSettled(); }
};
} // namespace kdsp
