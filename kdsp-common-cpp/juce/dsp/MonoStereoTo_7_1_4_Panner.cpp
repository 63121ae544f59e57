#include <juce/dsp/ChannelSelection.h>
#include <juce/dsp/MonoStereoTo_7_1_4_Panner.h>
#include <juce/dsp/SurroundPannerSteps.h>

namespace kdsp
{
namespace
{
    using namespace surround_steps;

    constexpr size_t leftSide = 4;
    constexpr size_t rightSide = 5;
    constexpr size_t topFrontLeft = 6;
    constexpr size_t topFrontRight = 7;
    constexpr size_t topRearLeft = 8;
    constexpr size_t topRearRight = 9;
    constexpr size_t leftRear = 10;
    constexpr size_t rightRear = 11;
    constexpr size_t layoutChannels = 12;
} // namespace

void MonoStereoTo_7_1_4_Panner::prepare (juce::dsp::ProcessSpec spec)
{
    for (auto* stage : stages())
        stage->prepare (spec);

    centerSplitter.prepare (spec);
    lfeGain.prepare (spec);
}

void MonoStereoTo_7_1_4_Panner::process (const juce::dsp::AudioBlock<float>& input,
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
    topFrontRearLeft.process (out.getSingleChannelBlock (centre), ChannelSelection<2> (out, { topRearLeft, topFrontLeft }).getBlock());
    topFrontRearRight.process (out.getSingleChannelBlock (lfe), ChannelSelection<2> (out, { topRearRight, topFrontRight }).getBlock());
    centerSplitter.process (out.getSubsetChannelBlock (left, 2), out.getSubsetChannelBlock (left, 3));
    renderLfe (lfeGain, in, out);
}

void MonoStereoTo_7_1_4_Panner::setPan (float pan)
{
    leftRight.pan = pan;
}

void MonoStereoTo_7_1_4_Panner::setFrontRear (float frontRear)
{
    topFrontRearLeft.pan = frontRear;
    topFrontRearRight.pan = frontRear;
    frontRearLeft.pan = frontRear;
    frontRearRight.pan = frontRear;
}

void MonoStereoTo_7_1_4_Panner::setTopBottom (float topBottom)
{
    topBottomLeft.pan = topBottom;
    topBottomRight.pan = topBottom;
}

void MonoStereoTo_7_1_4_Panner::setCenter (float center)
{
    centerSplitter.setCenter (center);
}

void MonoStereoTo_7_1_4_Panner::setLfe (float gain)
{
    lfeGain.setGainLinear (gain);
}

void MonoStereoTo_7_1_4_Panner::setRule (juce::dsp::PannerRule rule)
{
    for (auto* stage : stages())
        stage->setRule (rule);
}

void MonoStereoTo_7_1_4_Panner::reset()
{
    for (auto* stage : stages())
        stage->reset();

    centerSplitter.reset();
    lfeGain.reset();
}
} // namespace kdsp
