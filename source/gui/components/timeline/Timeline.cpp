/*
 * Keeps the settings copy and converts bar, beat and grid indexes to x positions for the views
 * drawn on the time axis. The conversions only read that copy, so a subclass that overrides the
 * update must call the base before using them.
 */
#include "Timeline.h"

Timeline::Timeline()
{
    timelineSettings.numBars = 4;
    timelineSettings.zoom = 1.0;
    timelineSettings.scrollX = 0.0;
    timelineSettings.scrollY = 0.0;
}

Timeline::~Timeline() = default;

void Timeline::onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings)
{
    timelineSettings = settings;
    repaint();
}

double Timeline::getBarX (std::int64_t bar) const noexcept
{
    return bar == 0 ? leftMargin : getBarWidth() * static_cast<double> (bar) + leftMargin;
}

double Timeline::getBeatX (std::int64_t beat, int beatsPerBar) const noexcept
{
    // The product is a double before the division, so beats keep their fractions. beatsPerBar must
    // not be zero.
    return beat == 0 ? leftMargin : getBarWidth() * static_cast<double> (beat) / beatsPerBar + leftMargin;
}

double Timeline::getGridX (std::int64_t step, int division, juce::AudioPlayHead::TimeSignature timeSignature, flat::NoteType noteType) const noexcept
{
    auto x = 0.0;

    if (step > 0)
    {
        // Steps per bar in double: 7/8 at division 4 has 3.5 of them.
        const auto stepsPerBar = static_cast<double> (timeSignature.numerator) * division / timeSignature.denominator;
        x = getBarWidth() / stepsPerBar * static_cast<double> (step);
    }

    switch (noteType)
    {
        // The note type scales the offset before the margin is added. At zoom 1 in 4/4 with
        // division 8, step 1 is 37.5 px, dotted 56.25 and triplet 25.
        case flat::NoteType::Dotted: x *= 1.5; break;
        case flat::NoteType::Triplet: x = x * 2.0 / 3.0; break;
        case flat::NoteType::Normal: break;
    }

    return x + leftMargin;
}
