#pragma once

#include <juce/dsp/SurroundPannerImpl.h>
#include <juce/dsp/SurroundPannerSteps.h>

#include <algorithm>

namespace kdsp
{
/**
    What the panners onto 5.1, 7.1.2 and 7.1.4 do alike: a block is rendered (or given as
    steady gains) around the steps that are each layout's own, then split into the centre and
    summed into the LFE. Every stage is prepared, reset and given the rule alike.

    Layout is the panner that derives from this. It has the members `leftRight` (a PanStage),
    `centerSplitter` and `lfeGain`, the constant `layoutChannels`, and the steps below, which
    it lets this base call as a friend:
    - `stages()`: every pan stage, as a std::array of PanStage*;
    - `applyPans (numInputs)`: sets the pans of its stages for a block from a source of
      numInputs channels;
    - `renderStages (input, output)`: renders its stages into the output, leaving the front
      pair in L and R for the centre split (C and LFE may hold scratch until then);
    - `addSteadyParts (parts)`: the steady gains of the front parts onto every channel but the
      LFE, the centre split included.
*/
template <typename Layout>
class SurroundLayoutPanner : public SurroundPanner::PannerImpl
{
public:
    void prepare (juce::dsp::ProcessSpec spec) override
    {
        for (auto* stage : layout().stages())
            stage->prepare (spec);

        layout().centerSplitter.prepare (spec);
        layout().lfeGain.prepare (spec);
    }

    void process (const juce::dsp::AudioBlock<float>& input,
                  juce::dsp::AudioBlock<float>& output,
                  size_t) override
    {
        render (input, output, nullptr);
    }

    bool processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                            juce::dsp::AudioBlock<float>& output,
                            size_t,
                            OutputGains& gains) override
    {
        return render (input, output, &gains);
    }

    bool isSettled() noexcept override { return surround_steps::areSettled (layout().stages(), layout().centerSplitter, layout().lfeGain); }
    void setPan (float pan) override { layout().leftRight.pan = pan; }
    void setCenter (float center) override { layout().centerSplitter.setCenter (center); }
    void setLfe (float gain) override { layout().lfeGain.setGainLinear (gain); }

    void setRule (juce::dsp::PannerRule rule) override
    {
        for (auto* stage : layout().stages())
            stage->setRule (rule);
    }

    void reset() override
    {
        for (auto* stage : layout().stages())
            stage->reset();

        layout().centerSplitter.reset();
        layout().lfeGain.reset();
    }

private:
    Layout& layout() noexcept { return static_cast<Layout&> (*this); }

    /** process, or the gains instead when asked for and nothing moves during the block. */
    bool render (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& output, OutputGains* gains)
    {
        const auto numSamples = std::min (input.getNumSamples(), output.getNumSamples());
        const juce::dsp::AudioBlock<const float> in = input.getSubBlock (0, numSamples);
        const auto out = output.getSubBlock (0, numSamples);

        if (! surround_steps::fitsLayout (in, out, Layout::layoutChannels))
        {
            out.clear();
            return false;
        }

        layout().applyPans (in.getNumChannels());

        if (gains != nullptr && getSteadyGains (in.getNumChannels(), static_cast<int> (numSamples), *gains))
            return true;

        layout().renderStages (in, out);
        layout().centerSplitter.process (out.getSubsetChannelBlock (surround_steps::left, 2), out.getSubsetChannelBlock (surround_steps::left, 3));
        surround_steps::renderLfe (layout().lfeGain, in, out);

        return false;
    }

    bool getSteadyGains (size_t numInputs, int numSamples, OutputGains& gains)
    {
        if (! surround_steps::areSteadyFor (layout().stages(), layout().centerSplitter, numSamples))
            return false;

        surround_steps::FrontPartGains parts;
        layout().addSteadyParts (parts);
        surround_steps::toOutputGains (parts, layout().leftRight, layout().lfeGain.getGainLinear(), numInputs, Layout::layoutChannels, gains);

        surround_steps::skipSteady (layout().stages(), layout().centerSplitter, numSamples);
        return true;
    }
};
} // namespace kdsp
