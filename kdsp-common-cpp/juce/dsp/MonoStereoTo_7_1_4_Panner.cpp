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
    render (input, output, nullptr);
}

bool MonoStereoTo_7_1_4_Panner::processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                                                   juce::dsp::AudioBlock<float>& output,
                                                   size_t,
                                                   OutputGains& gains)
{
    return render (input, output, &gains);
}

bool MonoStereoTo_7_1_4_Panner::render (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& output, OutputGains* gains)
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
    topFrontRearLeft.applyPan (1, 2);
    topFrontRearRight.applyPan (1, 2);

    if (gains != nullptr && getSteadyGains (in.getNumChannels(), static_cast<int> (numSamples), *gains))
        return true;

    // The top parts wait in the centre and LFE channels, which are rendered last.
    renderHeight (leftRight, topBottomLeft, topBottomRight, in, out);
    frontRearLeft.render (out.getSingleChannelBlock (left), ChannelSelection<3> (out, { leftRear, left, leftSide }).getBlock());
    frontRearRight.render (out.getSingleChannelBlock (right), ChannelSelection<3> (out, { rightRear, right, rightSide }).getBlock());
    topFrontRearLeft.render (out.getSingleChannelBlock (centre), ChannelSelection<2> (out, { topRearLeft, topFrontLeft }).getBlock());
    topFrontRearRight.render (out.getSingleChannelBlock (lfe), ChannelSelection<2> (out, { topRearRight, topFrontRight }).getBlock());
    centerSplitter.process (out.getSubsetChannelBlock (left, 2), out.getSubsetChannelBlock (left, 3));
    renderLfe (lfeGain, in, out);

    return false;
}

bool MonoStereoTo_7_1_4_Panner::getSteadyGains (size_t numInputs, int numSamples, OutputGains& gains)
{
    if (! areSteadyFor (stages(), centerSplitter, numSamples))
        return false;

    // Each front part splits into a bottom part (front, side and rear) and a top part (top
    // front and top rear).
    FrontPartGains parts;
    addBottomSpread (parts, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, centerSplitter, { leftRear, rightRear }, { leftSide, rightSide });
    const auto topLeft = topBottomLeft.getSteadyGains()[1];
    const auto topRight = topBottomRight.getSteadyGains()[1];
    const auto spreadTopLeft = topFrontRearLeft.getSteadyGains();
    const auto spreadTopRight = topFrontRearRight.getSteadyGains();
    parts.fromLeft[topRearLeft] = topLeft * spreadTopLeft[0];
    parts.fromLeft[topFrontLeft] = topLeft * spreadTopLeft[1];
    parts.fromRight[topRearRight] = topRight * spreadTopRight[0];
    parts.fromRight[topFrontRight] = topRight * spreadTopRight[1];
    toOutputGains (parts, leftRight, lfeGain.getGainLinear(), numInputs, layoutChannels, gains);

    skipSteady (stages(), centerSplitter, numSamples);
    return true;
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
