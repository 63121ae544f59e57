#include "HorizontalDropShadow.h"

#include <gui/lookandfeel/Palette.h>

HorizontalDropShadow::HorizontalDropShadow()
{
    // Purely decorative: the rows below it keep their clicks.
    setInterceptsMouseClicks (false, false);
}

void HorizontalDropShadow::paint (juce::Graphics& g)
{
    const auto base = Palette::headerShadow;
    const auto bottom = static_cast<float> (getHeight());
    juce::ColourGradient gradient (base, 0.0f, 0.0f, base.withAlpha (0.0f), 0.0f, bottom, false);

    // Float steps on purpose: ten stops at 0.05, 0.15, … 0.95.
    for (auto x = 0.05f; x < 1.0f; x += 0.1f)
        gradient.addColour (1.0 - x, base.withMultipliedAlpha (x * x));

    g.setGradientFill (gradient);
    g.fillAll();
}
