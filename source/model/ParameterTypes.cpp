/*
 * Describes each parameter kind through stateless lookups: its id, its names, its value range, the
 * decimals of its text and the channel layouts it applies to. The display name is the base from
 * which getParameterName builds the full name, and the interval of a range is what
 * getParameterDecimals works from. A kind outside the switches gets a neutral answer instead of an
 * error.
 */
#include "ParameterTypes.h"

#include <juce/ApproximatelyEqual.h>

#include <cmath>

namespace
{
bool isKnown (flat::ParameterType type) noexcept
{
    return static_cast<int> (type) < numParameterTypes;
}

float volumeSkew()
{
    // 0 dB sits at the middle of the normalised range: ln 0.5 / ln (100/124), in single precision.
    const float zeroDbProportion = 100.0f / 124.0f;
    return std::log (0.5f) / std::log (zeroDbProportion);
}

// 1000 Hz at the middle of the range: ln 0.5 / ln (980/19980).
constexpr float filterSkew = 0.22990456f;
} // namespace

namespace flat
{
bool isBooleanParameterType (ParameterType type) noexcept
{
    switch (type)
    {
        case ParameterType::VolumeEnabled:
        case ParameterType::PanEnabled:
        case ParameterType::HiPassLowPassEnabled:
        case ParameterType::PitchEnabled:
            return true;
        default:
            return false;
    }
}
} // namespace flat

juce::String getParameterId (flat::ParameterType type)
{
    if (! isKnown (type))
        return {};

    // The id is the enumerator's own name, so renaming an enumerator changes the parameter's id.
    return flat::EnumNameParameterType (type);
}

juce::String getParameterDisplayName (flat::ParameterType type)
{
    using T = flat::ParameterType;

    switch (type)
    {
        case T::Volume: return "Volume";
        case T::VolumeEnabled: return "Volume Enabled";
        case T::Pan: return "Pan";
        case T::PanEnabled: return "Pan Enabled";
        case T::HiPass: return "Hi-Pass";
        case T::LowPass: return "Low-Pass";
        case T::HiPassLowPassEnabled: return "Hi-Pass/Low-Pass Enabled";
        case T::DryWet: return "Dry-Wet";
        case T::Center: return "Center";
        case T::LFE: return "LFE";
        case T::FrontRear: return "FrontRear";
        case T::TopBottom: return "TopBottom";
        case T::Pitch: return "Pitch";
        case T::PitchEnabled: return "Pitch Enabled";
    }

    return "n/a";
}

juce::String getParameterName (flat::ParameterType type)
{
    if (! isKnown (type))
        return "n/a";

    if (flat::isBooleanParameterType (type) || type == flat::ParameterType::DryWet)
        return getParameterDisplayName (type);

    // "Volume" becomes "Global Volume", while "Volume Enabled" and "Dry-Wet" stay as they are.
    return "Global " + getParameterDisplayName (type);
}

juce::NormalisableRange<float> getParameterRange (flat::ParameterType type)
{
    using T = flat::ParameterType;

    switch (type)
    {
        case T::Volume:
        case T::LFE:
            // volumeSkew divides by this range's span, 24 + 100 = 124. Moving either end without
            // changing it there shifts 0 dB away from the middle; filterSkew is tied to the 20 to
            // 20000 range in the same way.
            return { -100.0f, 24.0f, 0.01f, volumeSkew() };
        case T::Pan:
        case T::FrontRear:
        case T::TopBottom:
            return { -100.0f, 100.0f, 1.0f, 1.0f };
        case T::HiPass:
        case T::LowPass:
            return { 20.0f, 20000.0f, 0.1f, filterSkew };
        case T::DryWet:
        case T::Center:
            return { 0.0f, 100.0f, 1.0f, 1.0f };
        case T::Pitch:
            return { -12.0f, 12.0f, 0.01f, 1.0f };
        case T::VolumeEnabled:
        case T::PanEnabled:
        case T::HiPassLowPassEnabled:
        case T::PitchEnabled:
            return { 0.0f, 1.0f, 1.0f, 1.0f };
    }

    // The interval of 0 means no snapping, and getParameterDecimals answers it with 7.
    return { -1.0f, 1.0f, 0.0f, 1.0f };
}

int getParameterDecimals (const juce::NormalisableRange<float>& range)
{
    const auto interval = range.interval;

    if (interval == 0.0f)
        return 7;

    if (kdsp::approximatelyEqual (std::abs (interval - std::floor (interval)), 0.0f))
        return 0;

    // Scales the interval to seven decimals and drops trailing zeros. For 0.01, v is 100000; five
    // zeros go, so 7 - 5 = 2 places remain. Rounding absorbs the float error of the product.
    auto v = std::abs (juce::roundToInt (interval * std::pow (10.0f, 7.0f)));
    int places = 7;

    // The test on places ends the loop when v is 0, which would otherwise divide by ten forever.
    while ((v % 10) == 0 && places > 0)
    {
        --places;
        v /= 10;
    }

    return places;
}

bool isParameterTypeSupported (flat::ParameterType type, const kdsp::ChannelConfiguration& configuration)
{
    using T = flat::ParameterType;
    using CT = juce::AudioChannelSet::ChannelType;

    const auto& in = configuration.input;
    const auto& out = configuration.output;
    // True for any change of layout, so mono to stereo counts as well, while 5.1 to 5.1 does not.
    const bool surround = out != in;

    const auto has = [&out] (CT channel) { return out.getChannelIndexForType (channel) >= 0; };

    switch (type)
    {
        case T::Pan:
            return (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::stereo())
                || (surround && out != juce::AudioChannelSet::mono());
        case T::Center:
            // JUCE's mono set consists of the centre channel, so has() alone would accept a mono
            // output.
            return surround && out != juce::AudioChannelSet::mono() && has (CT::centre);
        case T::LFE:
            return surround && has (CT::LFE);
        case T::FrontRear:
            // 5.1 carries leftSurround, whereas the 7.1 layouts carry leftSurroundRear, so either
            // one shows that there are rear speakers.
            return surround && (has (CT::leftSurround) || has (CT::leftSurroundRear));
        case T::TopBottom:
            return surround && (has (CT::topFrontLeft) || has (CT::topSideLeft) || has (CT::topRearLeft));
        case T::Volume:
        case T::VolumeEnabled:
        case T::PanEnabled:
        case T::HiPass:
        case T::LowPass:
        case T::HiPassLowPassEnabled:
        case T::DryWet:
        case T::Pitch:
        case T::PitchEnabled:
            return true;
    }

    return false;
}
