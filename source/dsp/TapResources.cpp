/*
 * Builds a layout from a prepare's spec and channel sets, and compares layouts exactly, so a
 * difference in any one value makes them unequal.
 */
#include "TapResources.h"

TapLayout::TapLayout (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration)
    : sampleRate (spec.sampleRate),
      maximumBlockSize (static_cast<int> (spec.maximumBlockSize)),
      input (configuration.input),
      output (configuration.output)
{
}

bool TapLayout::operator== (const TapLayout& other) const
{
    return sampleRate == other.sampleRate && maximumBlockSize == other.maximumBlockSize && input == other.input && output == other.output;
}
