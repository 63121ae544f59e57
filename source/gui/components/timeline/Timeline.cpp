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

double Timeline::getBarX (int bar) const noexcept
{
    return bar == 0 ? leftMargin : getBarWidth() * bar + leftMargin;
}

double Timeline::getBeatX (int beat, int beatsPerBar) const noexcept
{
    return beat == 0 ? leftMargin : getBarWidth() * beat / beatsPerBar + leftMargin;
}

double Timeline::getGridX (int step, int division, juce::AudioPlayHead::TimeSignature timeSignature, flat::NoteType noteType) const noexcept
{
    auto x = 0.0;

    if (step > 0)
    {
        // Steps per bar in double: 7/8 at division 4 has 3.5 of them.
        const auto stepsPerBar = static_cast<double> (timeSignature.numerator) * division / timeSignature.denominator;
        x = getBarWidth() / stepsPerBar * step;
    }

    switch (noteType)
    {
        case flat::NoteType::Dotted: x *= 1.5; break;
        case flat::NoteType::Triplet: x = x * 2.0 / 3.0; break;
        case flat::NoteType::Normal: break;
    }

    return x + leftMargin;
}
