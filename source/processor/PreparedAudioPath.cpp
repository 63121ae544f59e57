#include "PreparedAudioPath.h"

#include <dsp/DelayLine.h>

PreparedAudioPath::PreparedAudioPath (const juce::dsp::ProcessSpec& specIn, const kdsp::ChannelConfiguration& running, float wetProportionIn, std::unique_ptr<TapListPreparation> tapsIn)
    : spec (specIn),
      numInputs (running.input.size()),
      numOutputs (running.output.size()),
      wetProportion (wetProportionIn),
      taps (std::move (tapsIn))
{
}

bool PreparedAudioPath::makeNext()
{
    if (! dryPathMade)
    {
        dryBuffer.setSize (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize));

        // The dry path must reach as far back as the latency the taps report with pitch on (the
        // shifter's 100 ms block), wherever that lies: a shorter reach would clamp it and leave
        // the dry signal early against the host's compensation. A pitch switch moves the dry path
        // by that latency: it crossfades there as the taps do, instead of jumping.
        const auto pitchLatency = DelayLine::getPitchLatency (spec.sampleRate, numInputs);
        dryDelay = std::make_unique<BlockDelayLine>();
        dryDelay->setCrossfadeLength (DelayLine::pitchSwitchFadeSamples);
        dryDelay->prepare (spec, juce::jmax (static_cast<int> (spec.sampleRate / 1000.0 * 200.0), pitchLatency + 1));

        // The mixer starts its gain ramps from its current mix: give it ours first, or every
        // prepare fades the dry path in from silence.
        dryWetMixer = std::make_unique<juce::dsp::DryWetMixer<float>> (0);
        dryWetMixer->setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
        dryWetMixer->setWetMixProportion (wetProportion);
        dryWetMixer->prepare (spec);

        dryPathMade = true;
        return ! taps->isMade();
    }

    return taps->makeNext();
}

void PreparedAudioPath::makeAll()
{
    while (makeNext())
    {
    }
}
