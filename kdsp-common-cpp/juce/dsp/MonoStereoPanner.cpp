#include <juce/dsp/MonoStereoPanner.h>

namespace kdsp
{
void MonoStereoPanner::prepare (juce::dsp::ProcessSpec spec)
{
    stage.prepare (spec);
}

void MonoStereoPanner::process (const juce::dsp::AudioBlock<float>& input,
                                juce::dsp::AudioBlock<float>& output,
                                size_t)
{
    stage.process (input, output);
}

void MonoStereoPanner::setPan (float pan)
{
    stage.pan = pan;
}

void MonoStereoPanner::setRule (juce::dsp::PannerRule rule)
{
    stage.setRule (rule);
}

void MonoStereoPanner::reset()
{
    stage.reset();
}
} // namespace kdsp
