/*
 * Routes one or two source channels to up to three destinations through a single two-output
 * panner. applyPan picks a mode from the channel counts and the stored pan, and that mode then
 * steers render, the steadiness test, the gains and skipSteady alike. Calling any of these before
 * applyPan would use the mode of an earlier block, or none.
 */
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
    // The stored pan is lost too, so a caller that wants another position must set it again after
    // a reset. The mode stays until the next applyPan.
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
    applyPan (source.getNumChannels(), destination.getNumChannels());
    render (source, destination);
}

void PanStage::applyPan (size_t numSource, size_t numDestination)
{
    // Enough for the two-way case; the low and high three-way modes replace this value below.
    panner.setPan (limitPan (pan));

    if (numSource == 1 && numDestination == 1)
    {
        mode = Mode::copy;
    }
    else if ((numSource == 1 || numSource == 2) && numDestination == 2)
    {
        mode = Mode::twoWay;
    }
    else if (numSource == 1 && numDestination == 3)
    {
        const auto value = limitPan (pan);

        // A near-zero pan goes to M alone, as a plain copy without the panner.
        if (approximatelyEqual (value, 0.0f))
        {
            mode = Mode::threeWayMiddle;
        }
        else if (value < 0.0f)
        {
            mode = Mode::threeWayLow;
            // Stretches the half range -1..0 over the panner's full range, with A on its left and
            // M on its right: -1 gives -1 (A only), -0.75 gives -0.5, and -0.5 gives 0, the
            // panner's middle.
            panner.setPan (limitPan (2.0f * value + 1.0f));
        }
        else
        {
            mode = Mode::threeWayHigh;
            // Mirrors the low side with B in place of A: 0.25 gives 0.5, leaning to M, and 1 gives
            // -1, B only.
            panner.setPan (limitPan (1.0f - 2.0f * value));
        }
    }
    else
    {
        // Unsupported counts, such as stereo to mono, leave the destination as it was.
        mode = Mode::none;
    }
}

void PanStage::render (const juce::dsp::AudioBlock<const float>& source,
                       const juce::dsp::AudioBlock<float>& destination)
{
    // The shorter block decides; further destination samples are not touched.
    const auto numSamples = std::min (source.getNumSamples(), destination.getNumSamples());
    const auto src = source.getSubBlock (0, numSamples);
    const auto dst = destination.getSubBlock (0, numSamples);

    switch (mode)
    {
        case Mode::copy:
            dst.copyFrom (src);
            break;

        case Mode::twoWay:
            renderPair (src, dst);
            break;

        case Mode::threeWayMiddle:
        case Mode::threeWayLow:
        case Mode::threeWayHigh:
            renderThreeWay (src, dst);
            break;

        case Mode::none:
            break;
    }
}

void PanStage::renderThreeWay (const juce::dsp::AudioBlock<const float>& source,
                               const juce::dsp::AudioBlock<float>& destination)
{
    // The source may be one of the destination channels, so every channel that is only
    // cleared is cleared after the others have been rendered from the source.
    auto a = destination.getSingleChannelBlock (0);
    auto b = destination.getSingleChannelBlock (1);
    auto m = destination.getSingleChannelBlock (2);

    if (mode == Mode::threeWayMiddle)
    {
        m.copyFrom (source);
        a.clear();
        b.clear();
    }
    else if (mode == Mode::threeWayLow)
    {
        // Picks A and M as the panner's left and right outputs, matching the pan computed in
        // applyPan.
        renderPair (source, ChannelSelection<2> (destination, { 0, 2 }).getBlock());
        b.clear();
    }
    else
    {
        renderPair (source, ChannelSelection<2> (destination, { 1, 2 }).getBlock());
        a.clear();
    }
}

void PanStage::renderPair (const juce::dsp::AudioBlock<const float>& source,
                           const juce::dsp::AudioBlock<float>& destination)
{
    // The panner copies the source into both outputs before it applies the gains, so a
    // source that is also one of the outputs is read before it is overwritten.
    auto output = destination;
    // The context needs a non-const block, so output is a local view of the same samples, not a
    // copy of the audio.
    panner.process (juce::dsp::ProcessContextNonReplacing<float> (source, output));
}

bool PanStage::rendersThroughPanner() const noexcept
{
    // In the other modes the panner's gains play no part: copy and middle use fixed gains, and
    // none writes nothing.
    return mode == Mode::twoWay || mode == Mode::threeWayLow || mode == Mode::threeWayHigh;
}

bool PanStage::isSteadyFor (int numSamples) const noexcept
{
    // Modes with fixed gains are steady for any length, even if the panner itself is still
    // ramping.
    return ! rendersThroughPanner() || panner.isSteadyFor (numSamples);
}

std::array<float, 3> PanStage::getSteadyGains() const noexcept
{
    const auto l = panner.getLeftGain();
    const auto r = panner.getRightGain();

    switch (mode)
    {
        case Mode::copy: return { 1.0f, 0.0f, 0.0f };
        case Mode::twoWay: return { l, r, 0.0f };
        case Mode::threeWayMiddle: return { 0.0f, 0.0f, 1.0f };
        // The panner's right gain belongs to M, at index 2. With l = 1 and r = 0.5 this gives {1,
        // 0, 0.5}, the same routing as renderThreeWay.
        case Mode::threeWayLow: return { l, 0.0f, r };
        case Mode::threeWayHigh: return { 0.0f, l, r };
        case Mode::none: break;
    }

    // Mode none yields zero for every destination.
    return {};
}

void PanStage::skipSteady (int numSamples) noexcept
{
    // Modes that bypass the panner do not advance it in render, so it must not advance here
    // either.
    if (rendersThroughPanner())
        panner.skipSteady (numSamples);
}
} // namespace kdsp
