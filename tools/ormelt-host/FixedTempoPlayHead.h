#pragma once

#include <JuceHeader.h>

namespace ormelt_host
{
/** A playing transport at a fixed tempo and time signature, moved on block by block. */
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double bpm, TimeSignature timeSignature, double sampleRate);

    void setTimeInSamples (juce::int64 samples) noexcept { timeInSamples = samples; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm;
    TimeSignature timeSignature;
    double sampleRate;
    juce::int64 timeInSamples = 0;
};
} // namespace ormelt_host
