/*
 * Builds fonts from typeface data in BinaryData: each getter keeps its typeface in a
 * function-local static and leaves only the height to makeFont.
 */
#include "Fonts.h"

#include <BinaryData.h>

namespace
{
constexpr float baseHeight = 16.0f;

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float heightOffset)
{
    // withHeight returns a changed copy, so callers asking for different sizes don't affect each
    // other; an offset of -1 gives 15 px.
    return juce::Font (typeface).withHeight (baseHeight + heightOffset);
}
} // namespace

juce::Font getRalewayBoldFont (float heightOffset)
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::RalewayBold_ttf, BinaryData::RalewayBold_ttfSize);
    return makeFont (typeface, heightOffset);
}

juce::Font getRalewayMediumFont (float heightOffset)
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::RalewayMedium_ttf, BinaryData::RalewayMedium_ttfSize);
    return makeFont (typeface, heightOffset);
}

juce::Font getRobotoBoldFont (float heightOffset)
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::RobotoBold_ttf, BinaryData::RobotoBold_ttfSize);
    return makeFont (typeface, heightOffset);
}
