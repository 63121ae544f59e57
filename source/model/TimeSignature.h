#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The time signature the taps and the views work with: the one given, or 4/4 in place of one
    without a meaning (a side at 0 or below), which would give infinite delays, and grid lines
    and beats that never end. The context applies it where it takes a signature, and the
    processor where it reads the host's, so the views and the engine see the same one.
*/
inline juce::AudioPlayHead::TimeSignature usableTimeSignature (const juce::AudioPlayHead::TimeSignature& signature) noexcept
{
    return signature.numerator > 0 && signature.denominator > 0 ? signature : juce::AudioPlayHead::TimeSignature {};
}
