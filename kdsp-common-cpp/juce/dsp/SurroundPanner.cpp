/*
 * Forwards settings and blocks to the implementation that prepare chose, and remembers its gains
 * once they have stopped moving. The setters come before the block they apply to; a value that
 * differs from the last one drops the remembered gains. processOrGetGains then hands the
 * remembered gains out again, asks the implementation, or, when disabled or without one, renders
 * through process.
 */
#include <juce/dsp/SurroundPanner.h>
#include <juce/dsp/SurroundPannerFactory.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace kdsp
{
// Defined here, where PannerImpl is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
SurroundPanner::SurroundPanner() = default;
SurroundPanner::~SurroundPanner() = default;
SurroundPanner::SurroundPanner (SurroundPanner&&) noexcept = default;
SurroundPanner& SurroundPanner::operator= (SurroundPanner&&) noexcept = default;

bool SurroundPanner::prepare (juce::dsp::ProcessSpec spec, const ChannelConfiguration& configuration)
{
    gainsHeld = false;
    // The new implementation is not given the settings received so far, so the setters must be
    // called again after this.
    impl = SurroundPannerFactory::create (configuration);

    if (impl == nullptr)
        return false;

    impl->prepare (spec);
    return true;
}

void SurroundPanner::process (const juce::dsp::AudioBlock<float>& input,
                              juce::dsp::AudioBlock<float>& output,
                              size_t numSamples)
{
    gainsHeld = false;

    if (enabled && impl != nullptr)
    {
        impl->process (input, output, numSamples);
        return;
    }

    // This is the whole result when enabled without an implementation; when disabled, it silences
    // the channels and samples that the copy below doesn't reach.
    output.clear();

    if (enabled)
        return;

    const auto length = std::min (input.getNumSamples(), output.getNumSamples());
    const auto channels = std::min (input.getNumChannels(), output.getNumChannels());

    for (size_t channel = 0; channel < channels; ++channel)
        output.getSingleChannelBlock (channel).getSubBlock (0, length).copyFrom (input.getSingleChannelBlock (channel).getSubBlock (0, length));

    // Unpanned mono on a stereo output sounds in both speakers, as the dry path does;
    // copying channel by channel alone would leave it in the left speaker only.
    if (input.getNumChannels() == 1 && output.getNumChannels() == 2)
        output.getSingleChannelBlock (1).getSubBlock (0, length).copyFrom (input.getSingleChannelBlock (0).getSubBlock (0, length));
}

bool SurroundPanner::processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                                        juce::dsp::AudioBlock<float>& output,
                                        size_t numSamples,
                                        OutputGains& gains)
{
    if (enabled && impl != nullptr)
    {
        // The block's output count is kept apart from heldGains.numOutputs, which can be smaller:
        // a 6-channel layout also accepts an 8-channel block.
        if (gainsHeld && input.getNumChannels() == heldGains.numInputs && output.getNumChannels() == heldNumOutputs)
        {
            gains = heldGains;
            return true;
        }

        const auto steady = impl->processOrGetGains (input, output, numSamples, gains);
        // Steady is not enough to hold the gains: a ramp whose steps are too small to change a
        // float still lands on its target with its last sample.
        gainsHeld = steady && impl->isSettled();

        if (gainsHeld)
        {
            heldGains = gains;
            heldNumOutputs = output.getNumChannels();
        }

        return steady;
    }

    process (input, output, numSamples);
    return false;
}

void SurroundPanner::setPan (float pan)
{
    change (lastPan, pan);

    if (impl != nullptr)
        impl->setPan (pan);
}

void SurroundPanner::setFrontRear (float frontRear)
{
    change (lastFrontRear, frontRear);

    if (impl != nullptr)
        impl->setFrontRear (frontRear);
}

void SurroundPanner::setTopBottom (float topBottom)
{
    change (lastTopBottom, topBottom);

    if (impl != nullptr)
        impl->setTopBottom (topBottom);
}

void SurroundPanner::setCenter (float center)
{
    change (lastCenter, center);

    if (impl != nullptr)
        impl->setCenter (center);
}

void SurroundPanner::setLfe (float gain)
{
    change (lastLfe, gain);

    if (impl != nullptr)
        impl->setLfe (gain);
}

void SurroundPanner::setRule (juce::dsp::PannerRule rule)
{
    // Not compared with the last rule: even the same one makes the next block ask the
    // implementation again.
    gainsHeld = false;

    if (impl != nullptr)
        impl->setRule (rule);
}

void SurroundPanner::reset()
{
    gainsHeld = false;

    if (impl != nullptr)
        impl->reset();
}

void SurroundPanner::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled != enabled)
        gainsHeld = false;

    enabled = shouldBeEnabled;
}

void SurroundPanner::change (float& setting, float value) noexcept
{
    // Bit for bit, so that -0 and 0 count as different and a NaN never counts as the same.
    if (std::isnan (value) || std::bit_cast<std::uint32_t> (value) != std::bit_cast<std::uint32_t> (setting))
        gainsHeld = false;

    setting = value;
}
} // namespace kdsp
