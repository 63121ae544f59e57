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
    render (input, output, nullptr);
}

bool MonoStereoTo_7_1_2_Panner::processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                                                   juce::dsp::AudioBlock<float>& output,
                                                   size_t,
                                                   OutputGains& gains)
{
    return render (input, output, &gains);
}

bool MonoStereoTo_7_1_2_Panner::render (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& output, OutputGains* gains)
{
    const auto numSamples = std::min (input.getNumSamples(), output.getNumSamples());
    const juce::dsp::AudioBlock<const float> in = input.getSubBlock (0, numSamples);
    const auto out = output.getSubBlock (0, numSamples);

    if (! fitsLayout (in, out, layoutChannels))
    {
        out.clear();
        return false;
    }

    applyHeightPans (leftRight, topBottomLeft, topBottomRight, in.getNumChannels());
    frontRearLeft.applyPan (1, 3);
    frontRearRight.applyPan (1, 3);

    if (gains != nullptr && getSteadyGains (in.getNumChannels(), static_cast<int> (numSamples), *gains))
        return true;

    // The top parts wait in the centre and LFE channels, which are rendered last.
    renderHeight (leftRight, topBottomLeft, topBottomRight, in, out);
    frontRearLeft.render (out.getSingleChannelBlock (left), ChannelSelection<3> (out, { leftRear, left, leftSide }).getBlock());
    frontRearRight.render (out.getSingleChannelBlock (right), ChannelSelection<3> (out, { rightRear, right, rightSide }).getBlock());
    out.getSingleChannelBlock (topSideLeft).copyFrom (out.getSingleChannelBlock (centre));
    out.getSingleChannelBlock (topSideRight).copyFrom (out.getSingleChannelBlock (lfe));
    centerSplitter.process (out.getSubsetChannelBlock (left, 2), out.getSubsetChannelBlock (left, 3));
    renderLfe (lfeGain, in, out);

    return false;
}

bool MonoStereoTo_7_1_2_Panner::getSteadyGains (size_t numInputs, int numSamples, OutputGains& gains)
{
    if (! areSteadyFor (stages(), centerSplitter, numSamples))
        return false;

    // Each front part splits into a bottom part (front, side and rear) and a top part.
    FrontPartGains parts;
    addBottomSpread (parts, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, centerSplitter, { leftRear, rightRear }, { leftSide, rightSide });
    parts.fromLeft[topSideLeft] = topBottomLeft.getSteadyGains()[1];
    parts.fromRight[topSideRight] = topBottomRight.getSteadyGains()[1];
    toOutputGains (parts, leftRight, lfeGain.getGainLinear(), numInputs, layoutChannels, gains);

    skipSteady (stages(), centerSplitter, numSamples);
    return true;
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
