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
    render (input, output, nullptr);
}

bool MonoStereoTo_5_1_Panner::processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                                                 juce::dsp::AudioBlock<float>& output,
                                                 size_t,
                                                 OutputGains& gains)
{
    return render (input, output, &gains);
}

bool MonoStereoTo_5_1_Panner::render (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& output, OutputGains* gains)
{
    const auto numSamples = std::min (input.getNumSamples(), output.getNumSamples());
    const juce::dsp::AudioBlock<const float> in = input.getSubBlock (0, numSamples);
    const auto out = output.getSubBlock (0, numSamples);

    if (! fitsLayout (in, out, layoutChannels))
    {
        out.clear();
        return false;
    }

    leftRight.applyPan (in.getNumChannels(), 2);
    frontRearLeft.applyPan (1, 2);
    frontRearRight.applyPan (1, 2);

    if (gains != nullptr && getSteadyGains (in.getNumChannels(), static_cast<int> (numSamples), *gains))
        return true;

    leftRight.render (in, ChannelSelection<2> (out, { left, right }).getBlock());
    frontRearLeft.render (out.getSingleChannelBlock (left), ChannelSelection<2> (out, { leftSurround, left }).getBlock());
    frontRearRight.render (out.getSingleChannelBlock (right), ChannelSelection<2> (out, { rightSurround, right }).getBlock());
    centerSplitter.process (out.getSubsetChannelBlock (left, 2), out.getSubsetChannelBlock (left, 3));
    renderLfe (lfeGain, in, out);

    return false;
}

bool MonoStereoTo_5_1_Panner::getSteadyGains (size_t numInputs, int numSamples, OutputGains& gains)
{
    if (! areSteadyFor (stages(), centerSplitter, numSamples))
        return false;

    // Each front part goes to its surround and, through the centre split, to the front.
    const auto rearLeft = frontRearLeft.getSteadyGains();
    const auto rearRight = frontRearRight.getSteadyGains();
    FrontPartGains parts;
    parts.fromLeft[leftSurround] = rearLeft[0];
    parts.fromRight[rightSurround] = rearRight[0];
    addCentreSplit (parts, rearLeft[1], rearRight[1], centerSplitter);
    toOutputGains (parts, leftRight, lfeGain.getGainLinear(), numInputs, layoutChannels, gains);

    skipSteady (stages(), centerSplitter, numSamples);
    return true;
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
