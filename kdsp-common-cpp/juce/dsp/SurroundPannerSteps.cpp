#include <juce/dsp/ChannelSelection.h>
#include <juce/dsp/SurroundPannerSteps.h>

namespace kdsp::surround_steps
{
bool fitsLayout (const juce::dsp::AudioBlock<const float>& input,
                 const juce::dsp::AudioBlock<float>& output,
                 size_t layoutChannels) noexcept
{
    const auto numInput = input.getNumChannels();
    return (numInput == 1 || numInput == 2) && output.getNumChannels() >= layoutChannels;
}

void renderHeight (PanStage& leftRight,
                   PanStage& topBottomLeft,
                   PanStage& topBottomRight,
                   const juce::dsp::AudioBlock<const float>& input,
                   const juce::dsp::AudioBlock<float>& output)
{
    leftRight.process (input, ChannelSelection<2> (output, { left, right }).getBlock());
    topBottomRight.process (output.getSingleChannelBlock (right), ChannelSelection<2> (output, { right, lfe }).getBlock());
    topBottomLeft.process (output.getSingleChannelBlock (left), ChannelSelection<2> (output, { left, centre }).getBlock());
}

void renderLfe (juce::dsp::Gain<float>& lfeGain,
                const juce::dsp::AudioBlock<const float>& input,
                const juce::dsp::AudioBlock<float>& output)
{
    auto channel = output.getSingleChannelBlock (lfe);
    channel.copyFrom (input.getSingleChannelBlock (0));

    for (size_t source = 1; source < input.getNumChannels(); ++source)
        channel.add (input.getSingleChannelBlock (source));

    lfeGain.process (juce::dsp::ProcessContextReplacing<float> (channel));
}
} // namespace kdsp::surround_steps
