#include <juce/dsp/ChannelSelection.h>
#include <juce/dsp/MonoStereoTo_5_1_Panner.h>
#include <juce/dsp/SurroundPannerSteps.h>

namespace kdsp
{
namespace
{
    using namespace surround_steps;

    constexpr size_t leftSurround = 4;
    constexpr size_t rightSurround = 5;
    constexpr size_t layoutChannels = 6;
} // namespace

void MonoStereoTo_5_1_Panner::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto* stage : stages())
        stage->prepare (spec);

    centerSplitter.prepare (spec);
    lfeGain.prepare (spec);
}

void MonoStereoTo_5_1_Panner::process (const juce::dsp::AudioBlock<float>& input,
                                       juce::dsp::AudioBlock<float>& output,
                                       size_t)
{
    const auto numSamples = std::min (input.getNumSamples(), output.getNumSamples());
    const juce::dsp::AudioBlock<const float> in = input.getSubBlock (0, numSamples);
    const auto out = output.getSubBlock (0, numSamples);

    if (! fitsLayout (in, out, layoutChannels))
    {
        out.clear();
        return;
    }

    leftRight.process (in, ChannelSelection<2> (out, { left, right }).getBlock());
    frontRearLeft.process (out.getSingleChannelBlock (left), ChannelSelection<2> (out, { leftSurround, left }).getBlock());
    frontRearRight.process (out.getSingleChannelBlock (right), ChannelSelection<2> (out, { rightSurround, right }).getBlock());
    centerSplitter.process (out.getSubsetChannelBlock (left, 2), out.getSubsetChannelBlock (left, 3));
    renderLfe (lfeGain, in, out);
}

void MonoStereoTo_5_1_Panner::setPan (float pan)
{
    leftRight.pan = pan;
}

void MonoStereoTo_5_1_Panner::setFrontRear (float frontRear)
{
    frontRearLeft.pan = frontRear;
    frontRearRight.pan = frontRear;
}

void MonoStereoTo_5_1_Panner::setCenter (float center)
{
    centerSplitter.setCenter (center);
}

void MonoStereoTo_5_1_Panner::setLfe (float gain)
{
    lfeGain.setGainLinear (gain);
}

void MonoStereoTo_5_1_Panner::setRule (juce::dsp::PannerRule rule)
{
    for (auto* stage : stages())
        stage->setRule (rule);
}

void MonoStereoTo_5_1_Panner::reset()
{
    for (auto* stage : stages())
        stage->reset();

    centerSplitter.reset();
    lfeGain.reset();
}
} // namespace kdsp
