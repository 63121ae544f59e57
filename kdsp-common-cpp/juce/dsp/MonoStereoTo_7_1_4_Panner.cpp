/*
 * Renders 7.1.4 by splitting each side into an ear-level and a top part, then spreading both
 * between front and rear. applyPans fixes the modes and pans before either renderStages or
 * addSteadyParts uses them. Those two must describe the same routing, one in samples and the other
 * in gains.
 */
#include <juce/dsp/ChannelSelection.h>
#include <juce/dsp/MonoStereoTo_7_1_4_Panner.h>

namespace kdsp
{
namespace
{
using namespace surround_steps;

// These indices follow the output channel order, in which the rear pair comes after the four top
// channels.
constexpr size_t leftSide = 4;
constexpr size_t rightSide = 5;
constexpr size_t topFrontLeft = 6;
constexpr size_t topFrontRight = 7;
constexpr size_t topRearLeft = 8;
constexpr size_t topRearRight = 9;
constexpr size_t leftRear = 10;
constexpr size_t rightRear = 11;
} // namespace

void MonoStereoTo_7_1_4_Panner::applyPans (size_t numInputs)
{
    applyEarLevelPans (leftRight, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, numInputs);
    // The counts must match the render calls below: one waiting top part onto a rear/front pair.
    topFrontRearLeft.applyPan (1, 2);
    topFrontRearRight.applyPan (1, 2);
}

void MonoStereoTo_7_1_4_Panner::renderStages (const juce::dsp::AudioBlock<const float>& in, const juce::dsp::AudioBlock<float>& out)
{
    // The top parts wait in the centre and LFE channels, which are rendered last.
    renderEarLevel (leftRight, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, in, out, { leftRear, rightRear }, { leftSide, rightSide });
    // Has to run before the centre and LFE are rendered, which would overwrite the waiting parts.
    // Rear is listed first, so pan -1 means top rear only.
    topFrontRearLeft.render (out.getSingleChannelBlock (centre), ChannelSelection<2> (out, { topRearLeft, topFrontLeft }).getBlock());
    topFrontRearRight.render (out.getSingleChannelBlock (lfe), ChannelSelection<2> (out, { topRearRight, topFrontRight }).getBlock());
}

void MonoStereoTo_7_1_4_Panner::addSteadyParts (FrontPartGains& parts) const
{
    // Each front part splits into a bottom part (front, side and rear) and a top part (top
    // front and top rear).
    addBottomSpread (parts, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, centerSplitter, { leftRear, rightRear }, { leftSide, rightSide });
    // Index 1 of the top/bottom stage is the top share.
    const auto topLeft = topBottomLeft.getSteadyGains()[1];
    const auto topRight = topBottomRight.getSteadyGains()[1];
    const auto spreadTopLeft = topFrontRearLeft.getSteadyGains();
    const auto spreadTopRight = topFrontRearRight.getSteadyGains();
    // Stages in series multiply: a top share of 0.5 with a spread of {1, 0.4} gives 0.5 to top
    // rear and 0.2 to top front.
    parts.fromLeft[topRearLeft] = topLeft * spreadTopLeft[0];
    parts.fromLeft[topFrontLeft] = topLeft * spreadTopLeft[1];
    parts.fromRight[topRearRight] = topRight * spreadTopRight[0];
    parts.fromRight[topFrontRight] = topRight * spreadTopRight[1];
}

void MonoStereoTo_7_1_4_Panner::setFrontRear (float frontRear)
{
    // One front/rear value drives both heights, so the top and ear-level parts move together. It
    // takes effect at the next applyPans.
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
} // namespace kdsp
