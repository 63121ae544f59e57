#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kdsp
{
/**
    juce::dsp::Panner's gains and its 50 ms linear gain ramps, computed the same way and applied
    the same way, with the gains open to view: while neither gain moves over a block, a chain of
    panners can be folded into one gain per output channel and applied in one pass.

    Like JUCE's panner: pan 0 and gains at their targets at construction, prepare and reset make
    the gains jump to their targets, and every change of target restarts the ramp from the
    current gain. Nothing here allocates.
*/
class RampedPanner
{
public:
    RampedPanner();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void setRule (juce::dsp::PannerRule newRule);
    void setPan (float newPan);

    /** One or two input channels onto two outputs: a mono input is copied to both, then each
        output takes its gain. Other channel counts write nothing. */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        const auto& inputBlock = context.getInputBlock();
        auto& outputBlock = context.getOutputBlock();
        const auto numInputChannels = inputBlock.getNumChannels();

        if (outputBlock.getNumChannels() != 2 || numInputChannels == 0 || numInputChannels > 2)
            return;

        if (numInputChannels == 2)
        {
            outputBlock.copyFrom (inputBlock);
        }
        else
        {
            outputBlock.getSingleChannelBlock (0).copyFrom (inputBlock);
            outputBlock.getSingleChannelBlock (1).copyFrom (inputBlock);
        }

        if (context.isBypassed)
            return;

        outputBlock.getSingleChannelBlock (0).multiplyBy (leftGain);
        outputBlock.getSingleChannelBlock (1).multiplyBy (rightGain);
    }

    /** True when neither gain changes over the next numSamples samples. */
    bool isSteadyFor (int numSamples) const noexcept;

    /** The gains while steady. */
    float getLeftGain() const noexcept { return leftGain.getCurrentValue(); }
    float getRightGain() const noexcept { return rightGain.getCurrentValue(); }

    /** While steady: moves the ramps on as processing numSamples samples would. */
    void skipSteady (int numSamples) noexcept;

    /** True when both gains sit at their targets: until the pan or rule changes, every block
        is steady with the same gains. */
    bool isSettled() const noexcept { return ! leftGain.isSmoothing() && ! rightGain.isSmoothing(); }

private:
    /** A linear ramp whose remaining length can be read and shortened. */
    struct Ramp : juce::SmoothedValue<float>
    {
        bool isSteadyFor (int numSamples) const noexcept;
        void skipSteady (int numSamples) noexcept;
    };

    void update();

    juce::dsp::PannerRule rule = juce::dsp::PannerRule::balanced;
    float pan = 0.0f;
    Ramp leftGain, rightGain;
    double sampleRate = 44100.0;
};
} // namespace kdsp
