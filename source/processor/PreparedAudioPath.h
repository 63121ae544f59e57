#pragma once

#include <dsp/BlockDelayLine.h>
#include <dsp/TapListPreparation.h>
#include <juce/ChannelConfiguration.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

/**
    What the processor's prepare allocates for one layout: the dry path's delay and buffer, the
    dry/wet mixer and the tap list's share. Made a piece at a time on whichever thread prepares,
    outside the processor mutex and the tap list's, then swapped in under them at once.
*/
class PreparedAudioPath
{
public:
    PreparedAudioPath (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& running, float wetProportion, std::unique_ptr<TapListPreparation> taps);

    /** Makes the next piece; false once all are made. */
    bool makeNext();
    void makeAll();

    const juce::dsp::ProcessSpec spec;
    const int numInputs;
    const int numOutputs;
    const float wetProportion;

    juce::AudioBuffer<float> dryBuffer;
    std::unique_ptr<BlockDelayLine> dryDelay;
    std::unique_ptr<juce::dsp::DryWetMixer<float>> dryWetMixer;
    std::unique_ptr<TapListPreparation> taps;

private:
    bool dryPathMade = false;

    JUCE_DECLARE_NON_COPYABLE (PreparedAudioPath)
};
