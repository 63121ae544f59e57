#pragma once

#include <model/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    Base of every view drawn on the time axis. Keeps its own copy of the timeline settings and
    turns bars into pixels with one set of rules, so that the ruler, the grid lines and the delay
    points line up: a position of p bars lies at x = 60 + p × zoom × 300.

    Subclasses subscribe to the context themselves; the copy is 4 bars at zoom 1 until then.
*/
class Timeline : public juce::Component
    , public PluginContext::Subscriber
{
public:
    /** Width of one bar at zoom 1. */
    static constexpr double barWidthAtZoomOne = 300.0;
    /** Where the time axis starts: the margin the rows print their labels in. */
    static constexpr int leftMargin = 60;
    /** Height of one grid row for the vertical scroll position. */
    static constexpr int rowHeight = 150;

    Timeline();
    ~Timeline() override;

    void onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings) override;

    int getNumBars() const noexcept { return timelineSettings.numBars; }
    double getScrollX() const noexcept { return timelineSettings.scrollX; }

    double getBarWidth() const noexcept { return timelineSettings.zoom * barWidthAtZoomOne; }
    int getBarWidthInt() const noexcept { return static_cast<int> (getBarWidth()); }
    double getContentWidth() const noexcept { return getBarWidth() * getNumBars() + leftMargin; }
    double getScrollXInPixels() const noexcept { return getBarWidth() * timelineSettings.scrollX; }
    double getScrollYInPixels() const noexcept { return timelineSettings.scrollY * rowHeight; }
    double getBeatWidth (int beatsPerBar) const noexcept { return getBarWidth() / beatsPerBar; }

    // Indexes are 64-bit: with a host's odd time signature a walk over the lines of a long
    // timeline counts beyond the range of an int.
    double getBarX (std::int64_t bar) const noexcept;
    double getBeatX (std::int64_t beat, int beatsPerBar) const noexcept;
    double getGridX (std::int64_t step, int division, juce::AudioPlayHead::TimeSignature timeSignature, flat::NoteType noteType) const noexcept;

protected:
    flat::TimelineSettingsT timelineSettings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Timeline)
};
