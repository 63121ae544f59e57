/*
 * Draws one bar per channel from the levels and peaks the subscriber base keeps, and decides on
 * the meter's ticks whether a repaint is due. The constructors delegate down to the one that hands
 * the scale and channel limit to the base. A tick changes nothing on screen itself: it requests a
 * repaint, and paint then reads the current values.
 */
#include "LevelMeterComponent.h"

#include <gui/lookandfeel/Palette.h>

LevelMeterComponent::LevelMeterComponent (const LevelMeterScale& scale) : LevelMeterComponent (scale, Options())
{
}

LevelMeterComponent::LevelMeterComponent (const LevelMeterScale& scale, const Options& options)
    : LevelMeter::Subscriber (scale, options.maxChannels)
{
}

LevelMeterComponent::LevelMeterComponent (LevelMeter& meter, const LevelMeterScale& scale, const Options& options)
    : LevelMeterComponent (scale, options)
{
    subscribe (meter);
}

LevelMeterComponent::~LevelMeterComponent()
{
    // Leave the meter while this object is still whole: no tick may reach a half-destroyed display.
    setSubscription ({});
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto horizontal = width > height;
    const auto numChannels = getNumChannels();
    const auto& scale = getScale();

    // Neighbouring bars are 1 px apart, so the gaps come off before dividing: a horizontal meter
    // 21 px high with two channels gives (21 - 1) / 2 = 10 px per bar. The jmax avoids a division
    // by zero when there are no channels.
    const auto thickness = ((horizontal ? height : width) - static_cast<float> (numChannels - 1))
        / static_cast<float> (juce::jmax (1, numChannels));
    auto remaining = getLocalBounds().toFloat();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto level = scale.gainToPosition (getLevel (channel));
        const auto peak = getPeak (channel);
        const auto peakPosition = scale.gainToPosition (peak);

        if (channel > 0)
        {
            if (horizontal)
                remaining.removeFromTop (1.0f);
            else
                remaining.removeFromLeft (1.0f);
        }

        const auto bar = horizontal ? remaining.removeFromTop (thickness) : remaining.removeFromLeft (thickness);

        // Compares the peak's gain itself, not its position on the scale.
        if (peak >= clipThreshold)
        {
            g.setColour (Palette::meterClip);

            if (horizontal)
                g.fillRect (juce::Rectangle<float> (width - clipAreaSize, bar.getY(), clipAreaSize, bar.getHeight()));
            else
                g.fillRect (juce::Rectangle<float> (bar.getX(), 0.0f, bar.getWidth(), clipAreaSize));
        }

        g.setColour (Palette::meterLevel);

        if (horizontal)
        {
            // The bar ends where the clip area starts: at width 210 and position 0.5 it is 0.5 *
            // 200 = 100 px long. The jmax keeps the length from going negative on a meter narrower
            // than the clip area.
            const auto length = juce::jmax (0.0f, static_cast<float> (level) * (width - clipAreaSize));
            g.fillRect (bar.withWidth (length));
        }
        else
        {
            const auto top = height - static_cast<float> (level) * (height - clipAreaSize);
            g.fillRect (bar.withTop (top));
        }

        g.setColour (Palette::meterPeak);

        if (horizontal)
            g.drawVerticalLine (juce::roundToInt (peakPosition * (width - clipAreaSize)), bar.getY(), bar.getBottom());
        else
            g.drawHorizontalLine (juce::roundToInt (height - peakPosition * (height - clipAreaSize)), bar.getX(), bar.getRight());
    }

    g.setColour (Palette::meterOutline);
    g.drawRect (getLocalBounds(), 1);
}

void LevelMeterComponent::onLevelMessagesProcessed()
{
    for (int channel = 0; channel < getNumChannels(); ++channel)
    {
        // Taking the larger of the two keeps repaints coming while a peak line still stands above
        // a level that has already fallen. One visible channel is enough, as a repaint redraws
        // them all.
        if (getScale().gainToPosition (juce::jmax (getPeak (channel), getLevel (channel))) > visibleThreshold)
        {
            repaint();
            quiet = false;
            return;
        }
    }

    // Silence gets one last repaint, which wipes what was drawn before; further silent ticks cost
    // nothing until a channel is visible again.
    if (! quiet)
    {
        repaint();
        quiet = true;
    }
}

void LevelMeterComponent::onNumChannelsChanged (int)
{
    // The bars are resized by the next paint.
}
