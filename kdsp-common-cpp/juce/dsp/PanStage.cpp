#include <juce/ApproximatelyEqual.h>
#include <juce/dsp/ChannelSelection.h>
#include <juce/dsp/PanStage.h>

namespace kdsp
{
namespace
{
    float limitPan (float value) noexcept
    {
        return juce::jlimit (-1.0f, 1.0f, value);
    }
} // namespace

void PanStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    panner.prepare (spec);
}

void PanStage::reset()
{
    pan = 0.0f;
    panner.reset();
}

void PanStage::setRule (juce::dsp::PannerRule rule)
{
    panner.setRule (rule);
}

void PanStage::process (const juce::dsp::AudioBlock<const float>& source,
                        const juce::dsp::AudioBlock<float>& destination)
{
    panner.setPan (limitPan (pan));

    const auto numSamples = std::min (source.getNumSamples(), destination.getNumSamples());
    const auto src = source.getSubBlock (0, numSamples);
    const auto dst = destination.getSubBlock (0, numSamples);
    const auto numSource = src.getNumChannels();
    const auto numDestination = dst.getNumChannels();

    if (numSource == 1 && numDestination == 1)
        dst.copyFrom (src);
    else if ((numSource == 1 || numSource == 2) && numDestination == 2)
        render (src, dst);
    else if (numSource == 1 && numDestination == 3)
        processThreeWay (src, dst);
}

void PanStage::processThreeWay (const juce::dsp::AudioBlock<const float>& source,
                                const juce::dsp::AudioBlock<float>& destination)
{
    // The source may be one of the destination channels, so every channel that is only
    // cleared is cleared after the others have been rendered from the source.
    auto a = destination.getSingleChannelBlock (0);
    auto b = destination.getSingleChannelBlock (1);
    auto m = destination.getSingleChannelBlock (2);
    const auto value = limitPan (pan);

    if (approximatelyEqual (value, 0.0f))
    {
        m.copyFrom (source);
        a.clear();
        b.clear();
    }
    else if (value < 0.0f)
    {
        panner.setPan (limitPan (2.0f * value + 1.0f));
        render (source, ChannelSelection<2> (destination, { 0, 2 }).getBlock());
        b.clear();
    }
    else
    {
        panner.setPan (limitPan (1.0f - 2.0f * value));
        render (source, ChannelSelection<2> (destination, { 1, 2 }).getBlock());
        a.clear();
    }
}

void PanStage::render (const juce::dsp::AudioBlock<const float>& source,
                       const juce::dsp::AudioBlock<float>& destination)
{
    // JUCE's panner copies the source into both outputs before it applies the gains, so a
    // source that is also one of the outputs is read before it is overwritten.
    auto output = destination;
    panner.process (juce::dsp::ProcessContextNonReplacing<float> (source, output));
}
} // namespace kdsp
