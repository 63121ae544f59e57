/*
 * Splits a stereo pair into left, right and centre with two panners, one per input channel.
 * setCenter turns one value into mirrored pans, and process renders each panner into the shared
 * two-channel scratch buffer before distributing the result. prepare must come first, because it
 * sizes the scratch that limits how many samples process handles.
 */
#include <juce/dsp/CenterSplitter.h>

namespace kdsp
{
namespace
{
constexpr int scratchChannels = 2;
}

CenterSplitter::CenterSplitter()
{
    // Panned fully outwards, the same pans as setCenter (0) gives, so nothing reaches the centre
    // at first.
    leftPanner.setPan (-1.0f);
    rightPanner.setPan (1.0f);
}

void CenterSplitter::prepare (const juce::dsp::ProcessSpec& spec)
{
    leftPanner.prepare (spec);
    rightPanner.prepare (spec);

    const auto length = static_cast<int> (spec.maximumBlockSize);

    if (scratch.getNumChannels() != scratchChannels || scratch.getNumSamples() != length)
    {
        scratch.setSize (scratchChannels, length);
        scratch.clear();
    }
}

void CenterSplitter::reset()
{
    leftPanner.reset();
    rightPanner.reset();
    scratch.clear();
}

void CenterSplitter::setCenter (float center)
{
    const auto c = juce::jlimit (0.0f, 1.0f, center);
    // The pans mirror each other: 0.25 gives -0.5 and 0.5, 0.5 gives 0 for both, and 1 gives 1 and
    // -1, each side fully towards the centre.
    leftPanner.setPan (2.0f * c - 1.0f);
    rightPanner.setPan (1.0f - 2.0f * c);
}

void CenterSplitter::setRule (juce::dsp::PannerRule rule)
{
    leftPanner.setRule (rule);
    rightPanner.setRule (rule);
}

void CenterSplitter::process (const juce::dsp::AudioBlock<const float>& source,
                              const juce::dsp::AudioBlock<float>& destination)
{
    if (source.getNumChannels() < 2 || destination.getNumChannels() < 3)
        return;

    // Samples beyond the prepared block size are left unwritten; before prepare the scratch is
    // empty and nothing is rendered.
    const auto numSamples = std::min ({ source.getNumSamples(),
                                        destination.getNumSamples(),
                                        static_cast<size_t> (scratch.getNumSamples()) });

    auto scratchBlock = juce::dsp::AudioBlock<float> (scratch).getSubBlock (0, numSamples);
    const auto dst = destination.getSubBlock (0, numSamples);
    auto centre = dst.getSingleChannelBlock (2);

    // Each side is rendered into the scratch pair before its own channel is overwritten.
    leftPanner.process (juce::dsp::ProcessContextNonReplacing<float> (
        source.getSingleChannelBlock (0).getSubBlock (0, numSamples),
        scratchBlock));
    dst.getSingleChannelBlock (0).copyFrom (scratchBlock.getSingleChannelBlock (0));
    // The left panner's right output is the share that moves to the centre. This copy also
    // replaces whatever the centre channel held.
    centre.copyFrom (scratchBlock.getSingleChannelBlock (1));

    rightPanner.process (juce::dsp::ProcessContextNonReplacing<float> (
        source.getSingleChannelBlock (1).getSubBlock (0, numSamples),
        scratchBlock));
    dst.getSingleChannelBlock (1).copyFrom (scratchBlock.getSingleChannelBlock (1));
    // For the right panner the inward side is channel 0. It is added, since the centre already
    // holds the left share.
    centre.add (scratchBlock.getSingleChannelBlock (0));
}

bool CenterSplitter::isSteadyFor (int numSamples) const noexcept
{
    return leftPanner.isSteadyFor (numSamples) && rightPanner.isSteadyFor (numSamples);
}

void CenterSplitter::skipSteady (int numSamples) noexcept
{
    leftPanner.skipSteady (numSamples);
    rightPanner.skipSteady (numSamples);
}
} // namespace kdsp
