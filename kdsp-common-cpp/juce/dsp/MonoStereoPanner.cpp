/*
 * Handles mono and stereo outputs by forwarding to a single PanStage. process always renders,
 * whereas processOrGetGains can hand the caller a gain matrix instead when the stage is steady for
 * the whole block.
 */
#include <juce/dsp/MonoStereoPanner.h>

namespace kdsp
{
void MonoStereoPanner::prepare (juce::dsp::ProcessSpec spec)
{
    stage.prepare (spec);
}

void MonoStereoPanner::process (const juce::dsp::AudioBlock<float>& input,
                                juce::dsp::AudioBlock<float>& output,
                                size_t)
{
    stage.process (input, output);
}

bool MonoStereoPanner::processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                                          juce::dsp::AudioBlock<float>& output,
                                          size_t,
                                          OutputGains& gains)
{
    const auto numInputs = input.getNumChannels();
    const auto numOutputs = output.getNumChannels();
    const auto numSamples = std::min (input.getNumSamples(), output.getNumSamples());
    // Must precede the steadiness test, which depends on the mode and pan target chosen here.
    stage.applyPan (numInputs, numOutputs);

    // Copy, pan or balance: each output from one input.
    const auto mixes = numOutputs <= 2 && numInputs >= 1 && numInputs <= numOutputs;

    if (mixes && stage.isSteadyFor (static_cast<int> (numSamples)))
    {
        // On this path the output block is not written; the caller gets the gains instead.
        const auto stageGains = stage.getSteadyGains();
        gains.numInputs = numInputs;
        gains.numOutputs = numOutputs;
        gains.gains[0] = { stageGains[0], 0.0f };

        // Mono feeds both outputs from input 0, while stereo keeps the sides apart: stage gains
        // 0.8 and 1 become rows {0.8, 0} and {0, 1}.
        if (numOutputs == 2)
            gains.gains[1] = numInputs == 1 ? std::array<float, 2> { stageGains[1], 0.0f } : std::array<float, 2> { 0.0f, stageGains[1] };

        // Keeps the panner in step with the skipped block, so a later render continues from the
        // right place.
        stage.skipSteady (static_cast<int> (numSamples));
        return true;
    }

    stage.render (input, output);
    return false;
}

void MonoStereoPanner::setPan (float pan)
{
    stage.pan = pan;
}

void MonoStereoPanner::setRule (juce::dsp::PannerRule rule)
{
    stage.setRule (rule);
}

void MonoStereoPanner::reset()
{
    stage.reset();
}
} // namespace kdsp
