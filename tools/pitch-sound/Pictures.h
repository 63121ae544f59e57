#pragma once

#include <JuceHeader.h>

#include <vector>

namespace pitch_sound
{
/** A spectrogram of x: time across (5 ms a pixel, seconds marked), frequency up on a log scale
    (40 Hz to the Nyquist frequency), colour from the level in dB below the loudest point, 90 dB deep, with the
    scale beside it. 2048-sample Hann frames, so a transient smears over about +-20 ms. */
juce::Image drawSpectrogram (const std::vector<float>& x, double sampleRate, const juce::String& title);

/** Pictures side by side in rows, each scaled by `scale`, with a caption above every row. */
juce::Image drawSheet (const std::vector<std::vector<juce::Image>>& rows, const juce::StringArray& captions, float scale);

void writePng (const juce::Image& image, const juce::File& file);

/** 24-bit WAV of the channels. */
void writeWav (const std::vector<std::vector<float>>& channels, double sampleRate, const juce::File& file);
} // namespace pitch_sound
