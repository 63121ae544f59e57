/*
 * Picks the panner for a layout pair by a chain of tests in which the first match wins, so their
 * order matters.
 */
#include <juce/dsp/MonoStereoPanner.h>
#include <juce/dsp/MonoStereoTo_5_1_Panner.h>
#include <juce/dsp/MonoStereoTo_7_1_2_Panner.h>
#include <juce/dsp/MonoStereoTo_7_1_4_Panner.h>
#include <juce/dsp/SurroundPannerFactory.h>
#include <juce/dsp/SurroundPassthrough.h>

namespace kdsp
{
std::unique_ptr<SurroundPanner::PannerImpl> SurroundPannerFactory::create (const ChannelConfiguration& configuration)
{
    const auto& input = configuration.input;
    const auto& output = configuration.output;

    // No downmix: a narrower output has no implementation.
    if (output.size() < input.size())
        return nullptr;

    // Tested before equality, so stereo => stereo gets a panner and not the passthrough. A stereo
    // source never reaches this with a mono output, as the size test has refused it.
    if (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo())
        return std::make_unique<MonoStereoPanner>();

    if (output == input)
        return std::make_unique<SurroundPassthrough>();

    if (output == juce::AudioChannelSet::create5point1())
        return std::make_unique<MonoStereoTo_5_1_Panner>();

    if (output == juce::AudioChannelSet::create7point1point2())
        return std::make_unique<MonoStereoTo_7_1_2_Panner>();

    if (output == juce::AudioChannelSet::create7point1point4())
        return std::make_unique<MonoStereoTo_7_1_4_Panner>();

    // Without a match, prepare returns false and the panner renders silence while enabled.
    return nullptr;
}
} // namespace kdsp
