#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kdsp
{
/**
    One JUCE panner with a stored pan value that is applied on the next process call.

    Depending on the channel counts it copies (1 => 1), pans or balances (1 or 2 => 2), or
    spreads a mono source over three channels [A, B, M]: pan -1 is A only, 0 is M only,
    +1 is B only, and the halfway points keep M at full level. Any other combination
    writes nothing.
*/
struct PanStage
{
    float pan = 0.0f;
    juce::dsp::Panner<float> panner;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void setRule (juce::dsp::PannerRule rule);

    void process (const juce::dsp::AudioBlock<const float>& source,
                  const juce::dsp::AudioBlock<float>& destination);

private:
    void processThreeWay (const juce::dsp::AudioBlock<const float>& source,
                          const juce::dsp::AudioBlock<float>& destination);
    void render (const juce::dsp::AudioBlock<const float>& source,
                 const juce::dsp::AudioBlock<float>& destination);
};
} // namespace kdsp
