/*
 * Renders 5.1 as a chain: left/right first, then one front/rear stage per side. renderStages works
 * in place on the output channels, and addSteadyParts describes the same routing as gains, so a
 * change to one must be matched in the other.
 */
#include <juce/dsp/ChannelSelection.h>
#include <juce/dsp/MonoStereoTo_5_1_Panner.h>

namespace kdsp
{
namespace
{
using namespace surround_steps;

constexpr size_t leftSurround = 4;
constexpr size_t rightSurround = 5;
} // namespace

void MonoStereoTo_5_1_Panner::applyPans (size_t numInputs)
{
    leftRight.applyPan (numInputs, 2);
    frontRearLeft.applyPan (1, 2);
    frontRearRight.applyPan (1, 2);
}

void MonoStereoTo_5_1_Panner::renderStages (const juce::dsp::AudioBlock<const float>& in, const juce::dsp::AudioBlock<float>& out)
{
    leftRight.render (in, ChannelSelection<2> (out, { left, right }).getBlock());
    // The front channel is both source and second destination, which PanStage allows. Surround
    // comes first so that pan -1 selects it.
    frontRearLeft.render (out.getSingleChannelBlock (left), ChannelSelection<2> (out, { leftSurround, left }).getBlock());
    frontRearRight.render (out.getSingleChannelBlock (right), ChannelSelection<2> (out, { rightSurround, right }).getBlock());
}

void MonoStereoTo_5_1_Panner::addSteadyParts (FrontPartGains& parts) const
{
    // Each front part goes to its surround and, through the centre split, to the front.
    const auto rearLeft = frontRearLeft.getSteadyGains();
    const auto rearRight = frontRearRight.getSteadyGains();
    parts.fromLeft[leftSurround] = rearLeft[0];
    parts.fromRight[rightSurround] = rearRight[0];
    // Index 1 is the share that stayed in front, which the centre split then divides further.
    addCentreSplit (parts, rearLeft[1], rearRight[1], centerSplitter);
}

void MonoStereoTo_5_1_Panner::setFrontRear (float frontRear)
{
    frontRearLeft.pan = frontRear;
    frontRearRight.pan = frontRear;
}
} // namespace kdsp
