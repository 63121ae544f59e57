/*
 * Works out the whole position from the sample counter, the tempo and the time signature on each
 * call, so moving the transport takes no more than setting the counter.
 */
#include "FixedTempoPlayHead.h"

#include <cmath>

namespace ormelt_host
{
FixedTempoPlayHead::FixedTempoPlayHead (double bpmToUse, TimeSignature timeSignatureToUse, double sampleRateToUse)
    : bpm (bpmToUse), timeSignature (timeSignatureToUse), sampleRate (sampleRateToUse)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    const auto seconds = static_cast<double> (timeInSamples) / sampleRate;
    const auto ppq = seconds * bpm / 60.0;
    // A bar in quarter notes: 4 in 4/4, 6 * 4 / 8 = 3 in 6/8.
    const auto quartersPerBar = timeSignature.numerator * 4.0 / timeSignature.denominator;
    // At 120 bpm, 4/4 and 48000 Hz, sample 120000 is 2.5 s or 5 quarters: bar 1, counted from 0,
    // which started at quarter 4.
    const auto bar = std::floor (ppq / quartersPerBar);

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (timeSignature);
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (bar * quartersPerBar);
    info.setBarCount (static_cast<juce::int64> (bar));
    info.setIsPlaying (true);
    return info;
}
} // namespace ormelt_host
