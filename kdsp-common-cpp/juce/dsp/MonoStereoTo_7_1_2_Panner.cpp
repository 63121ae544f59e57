#include <juce/dsp/MonoStereoTo_7_1_2_Panner.h>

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
} // namespace

void MonoStereoTo_7_1_2_Panner::applyPans (size_t numInputs)
{
    applyEarLevelPans (leftRight, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, numInputs);
}

void MonoStereoTo_7_1_2_Panner::renderStages (const juce::dsp::AudioBlock<const float>& in, const juce::dsp::AudioBlock<float>& out)
{
    // The top parts wait in the centre and LFE channels, which are rendered last.
    renderEarLevel (leftRight, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, in, out, { leftRear, rightRear }, { leftSide, rightSide });
    out.getSingleChannelBlock (topSideLeft).copyFrom (out.getSingleChannelBlock (centre));
    out.getSingleChannelBlock (topSideRight).copyFrom (out.getSingleChannelBlock (lfe));
}

void MonoStereoTo_7_1_2_Panner::addSteadyParts (FrontPartGains& parts) const
{
    // Each front part splits into a bottom part (front, side and rear) and a top part.
    addBottomSpread (parts, topBottomLeft, topBottomRight, frontRearLeft, frontRearRight, centerSplitter, { leftRear, rightRear }, { leftSide, rightSide });
    parts.fromLeft[topSideLeft] = topBottomLeft.getSteadyGains()[1];
    parts.fromRight[topSideRight] = topBottomRight.getSteadyGains()[1];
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
} // namespace kdsp
