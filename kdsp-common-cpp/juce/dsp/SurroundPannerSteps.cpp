/*
 * Holds the surround panners' shared steps in two forms that have to agree: one renders audio
 * through the stages, the other multiplies the same stages' steady gains into one gain per source
 * and output channel. When rendering, the centre split and the LFE follow the stages; for gains,
 * the parts are filled first and toOutputGains then folds in the left/right stage. A change of
 * routing in one form needs the same change in the other.
 */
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

void applyEarLevelPans (PanStage& leftRight, PanStage& topBottomLeft, PanStage& topBottomRight, PanStage& frontRearLeft, PanStage& frontRearRight, size_t numInputs)
{
    leftRight.applyPan (numInputs, 2);
    // These four stages take a single channel, one side of the left/right stage, whatever the
    // source has.
    topBottomRight.applyPan (1, 2);
    topBottomLeft.applyPan (1, 2);
    frontRearLeft.applyPan (1, 3);
    frontRearRight.applyPan (1, 3);
}

void renderEarLevel (PanStage& leftRight, PanStage& topBottomLeft, PanStage& topBottomRight, PanStage& frontRearLeft, PanStage& frontRearRight, const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output, std::array<size_t, 2> rear, std::array<size_t, 2> side)
{
    leftRight.render (input, ChannelSelection<2> (output, { left, right }).getBlock());
    // Reads R and writes the bottom part back over it, so the left/right stage has to come first.
    // The top parts must be taken out of C and LFE before the centre split and renderLfe run.
    topBottomRight.render (output.getSingleChannelBlock (right), ChannelSelection<2> (output, { right, lfe }).getBlock());
    topBottomLeft.render (output.getSingleChannelBlock (left), ChannelSelection<2> (output, { left, centre }).getBlock());
    // The channel order rear, front, side matches the gain indices 0, 1, 2 that addBottomSpread
    // reads.
    frontRearLeft.render (output.getSingleChannelBlock (left), ChannelSelection<3> (output, { rear[0], left, side[0] }).getBlock());
    frontRearRight.render (output.getSingleChannelBlock (right), ChannelSelection<3> (output, { rear[1], right, side[1] }).getBlock());
}

void renderLfe (juce::dsp::Gain<float>& lfeGain,
                const juce::dsp::AudioBlock<const float>& input,
                const juce::dsp::AudioBlock<float>& output)
{
    auto channel = output.getSingleChannelBlock (lfe);
    // Overwrites anything parked in this channel. The source is read here after the stages have
    // written the output, so the two must not share memory.
    channel.copyFrom (input.getSingleChannelBlock (0));

    for (size_t source = 1; source < input.getNumChannels(); ++source)
        channel.add (input.getSingleChannelBlock (source));

    lfeGain.process (juce::dsp::ProcessContextReplacing<float> (channel));
}

void addCentreSplit (FrontPartGains& parts, float leftGain, float rightGain, const CenterSplitter& splitter)
{
    // Sets the entries rather than adding to them. With leftGain 0.5 and splitter gains 0.8 and
    // 0.6, L gets 0.4 and C gets 0.3 of the left part.
    parts.fromLeft[left] = leftGain * splitter.leftPanner.getLeftGain();
    parts.fromLeft[centre] = leftGain * splitter.leftPanner.getRightGain();
    parts.fromRight[centre] = rightGain * splitter.rightPanner.getLeftGain();
    parts.fromRight[right] = rightGain * splitter.rightPanner.getRightGain();
}

void addBottomSpread (FrontPartGains& parts,
                      const PanStage& topBottomLeft,
                      const PanStage& topBottomRight,
                      const PanStage& frontRearLeft,
                      const PanStage& frontRearRight,
                      const CenterSplitter& splitter,
                      std::array<size_t, 2> rear,
                      std::array<size_t, 2> side)
{
    const auto bottomLeft = topBottomLeft.getSteadyGains()[0];
    const auto bottomRight = topBottomRight.getSteadyGains()[0];
    const auto spreadLeft = frontRearLeft.getSteadyGains();
    const auto spreadRight = frontRearRight.getSteadyGains();

    parts.fromLeft[rear[0]] = bottomLeft * spreadLeft[0];
    parts.fromLeft[side[0]] = bottomLeft * spreadLeft[2];
    parts.fromRight[rear[1]] = bottomRight * spreadRight[0];
    parts.fromRight[side[1]] = bottomRight * spreadRight[2];
    addCentreSplit (parts, bottomLeft * spreadLeft[1], bottomRight * spreadRight[1], splitter);
}

void toOutputGains (const FrontPartGains& parts,
                    const PanStage& leftRight,
                    float lfeGain,
                    size_t numInputs,
                    size_t numOutputs,
                    SurroundPanner::OutputGains& gains)
{
    const auto front = leftRight.getSteadyGains();
    gains.numInputs = numInputs;
    gains.numOutputs = numOutputs;

    for (size_t c = 0; c < numOutputs; ++c)
    {
        // With part gains 0.5 and 0.25 and front gains 1 and 0.8, a mono source gets 0.5 + 0.2 =
        // 0.7 and a stereo one 0.5 and 0.2.
        const auto fromLeft = parts.fromLeft[c] * front[0];
        const auto fromRight = parts.fromRight[c] * front[1];

        // A mono source feeds both front parts.
        if (numInputs == 1)
            gains.gains[c] = { fromLeft + fromRight, 0.0f };
        else
            gains.gains[c] = { fromLeft, fromRight };
    }

    // Comes after the loop to replace what it wrote for this channel, since the LFE takes the
    // source unpanned.
    gains.gains[lfe] = { lfeGain, numInputs == 1 ? 0.0f : lfeGain };
}
} // namespace kdsp::surround_steps
