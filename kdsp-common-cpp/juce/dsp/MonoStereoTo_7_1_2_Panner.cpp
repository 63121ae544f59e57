#include <juce/dsp/ChannelSelection.h>
#include <juce/dsp/MonoStereoTo_7_1_2_Panner.h>
#include <juce/dsp/SurroundPannerSteps.h>

namespace kdsp
{
namespace
{
    using namespace surround_steps;

    constexpr size_t leftSide = 4;
    constexpr size_t rightSide = 5;
    constexpr size_t leftRear = 6;
    constexpr size_t rightRear = 7;
    constexpr size_t topSideLeft = 8;
    constexpr size_t topSideRight = 9;
    constexpr size_t layoutChannels = 10;
} // namespace

void MonoStereoTo_7_1_2_Panner::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto* stage : stages())
        stage->prepare (spec);

    centerSplitter.prepare (spec);
    lfeGain.prepare (spec);
}

void MonoStereoTo_7_1_2_Panner::process (const juce::dsp::AudioBlock<float>& input,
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

    // The top parts wait in the centre and LFE channels, which are rendered last.
    renderHeight (leftRight, topBottomLeft, topBottomRight, in, out);
    frontRearLeft.process (out.getSingleChannelBlock (left), ChannelSelection<3> (out, { leftRear, left, leftSide }).getBlock());
    frontRearRight.process (out.getSingleChannelBlock (right), ChannelSelection<3> (out, { rightRear, right, rightSide }).getBlock());
    out.getSingleChannelBlock (topSideLeft).copyFrom (out.getSingleChannelBlock (centre));
    out.getSingleChannelBlock (topSideRight).copyFrom (out.getSingleChannelBlock (lfe));
    centerSplitter.process (out.getSubsetChannelBlock (left, 2), out.getSubsetChannelBlock (left, 3));
    renderLfe (lfeGain, in, out);
}

void MonoStereoTo_7_1_2_Panner::setPan (float pan)
{
    leftRight.pan = pan;
}

void MonoStereoTo_7_1_2_Panner::setFrontRear (float frontRear)
{
    frontRearLeft.pan = frontRear;
    frontRearRight.pan = frontRear;
}

void MonoStereoTo_7_1_2_Panner::setTopBottom (float topBottom)
{
    topBottomLeft.pan = topBottom;
    topBottomRight.pan = topBottom;
}

void MonoStereoTo_7_1_2_Panner::setCenter (float center)
{
    centerSplitter.setCenter (center);
}

void MonoStereoTo_7_1_2_Panner::setLfe (float gain)
{
    lfeGain.setGainLinear (gain);
}

void MonoStereoTo_7_1_2_Panner::setRule (juce::dsp::PannerRule rule)
{
    for (auto* stage : stages())
        stage->setRule (rule);
}

void MonoStereoTo_7_1_2_Panner::reset()
{
    for (auto* stage : stages())
        stage->reset();

    centerSplitter.reset();
    lfeGain.reset();
}
} // namespace kdsp
