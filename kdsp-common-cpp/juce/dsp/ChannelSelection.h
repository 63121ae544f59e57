#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace kdsp
{
/**
    A block over chosen channels of another block, in the chosen order, so that a stage can
    write into non-adjacent output channels without a copy. Holds the channel pointers the
    block refers to: keep it alive while the block is in use.
*/
template <size_t NumChannels>
class ChannelSelection
{
public:
    ChannelSelection (const juce::dsp::AudioBlock<float>& block, const std::array<size_t, NumChannels>& channels) noexcept
        : numSamples (block.getNumSamples())
    {
        for (size_t i = 0; i < NumChannels; ++i)
            pointers[i] = block.getChannelPointer (channels[i]);
    }

    juce::dsp::AudioBlock<float> getBlock() const noexcept
    {
        return { pointers.data(), NumChannels, numSamples };
    }

private:
    std::array<float*, NumChannels> pointers {};
    size_t numSamples;
};
} // namespace kdsp
