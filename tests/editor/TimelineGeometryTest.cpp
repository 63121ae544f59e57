/*
 * Pins the pixel positions that the timeline derives from zoom, bar count, scroll and time
 * signature. Each test builds a Timeline with its settings already applied, then compares the
 * getters with figures worked out by hand. Throughout, a bar is 300 px wide at zoom 1 and the
 * first bar starts at x 60.
 */
#include <gui/components/timeline/Timeline.h>

#include <gtest/gtest.h>

namespace
{
struct TimelineAt : public Timeline
{
    explicit TimelineAt (double zoom, int bars = 4)
    {
        flat::TimelineSettingsT settings;
        settings.numBars = bars;
        settings.zoom = zoom;
        settings.scrollX = 0.5;
        settings.scrollY = 2.0;
        onTimelineSettingsUpdated (settings);
    }
};

juce::AudioPlayHead::TimeSignature signature (int numerator, int denominator)
{
    juce::AudioPlayHead::TimeSignature ts;
    ts.numerator = numerator;
    ts.denominator = denominator;
    return ts;
}
} // namespace

TEST (TimelineGeometry, DefaultsGiveTheRulersPixels)
{
    const TimelineAt timeline (1.0);

    // Four bars give 60 + 4 * 300 = 1260. Beat 5 at four beats to the bar is 60 + 5 * 75 = 435,
    // and a horizontal scroll of 0.5 is half a bar, 150.
    EXPECT_DOUBLE_EQ (timeline.getContentWidth(), 1260.0);
    EXPECT_DOUBLE_EQ (timeline.getBarX (0), 60.0);
    EXPECT_DOUBLE_EQ (timeline.getBarX (3), 960.0);
    EXPECT_DOUBLE_EQ (timeline.getBeatX (5, 4), 435.0);
    EXPECT_DOUBLE_EQ (timeline.getScrollXInPixels(), 150.0);
    EXPECT_DOUBLE_EQ (timeline.getScrollYInPixels(), 300.0);
}

TEST (TimelineGeometry, BarWidthTruncatesOnlyInTheIntegerForm)
{
    const TimelineAt timeline (1.2345);

    // 1.2345 * 300 is 370.35; the integer form drops the fraction.
    EXPECT_DOUBLE_EQ (timeline.getBarWidth(), 1.2345 * 300.0);
    EXPECT_EQ (timeline.getBarWidthInt(), 370);
}

TEST (TimelineGeometry, GridStepPerNoteTypeAndSignature)
{
    struct Case
    {
        int numerator, denominator, division;
        flat::NoteType type;
        double expectedStep;
    };

    // The step is 300 * denominator / (numerator * division), times 1.5 for dotted and 2/3 for
    // triplet notes. For 6/8 and division 4 that is 300 * 8 / 24 = 100; for 3/4 and division 1 it
    // is 400, longer than the bar itself.
    const Case cases[] {
        { 4, 4, 4, flat::NoteType::Normal, 75.0 },
        { 4, 4, 4, flat::NoteType::Dotted, 112.5 },
        { 4, 4, 4, flat::NoteType::Triplet, 50.0 },
        { 4, 4, 8, flat::NoteType::Normal, 37.5 },
        { 6, 8, 4, flat::NoteType::Normal, 100.0 },
        { 7, 8, 4, flat::NoteType::Normal, 300.0 / 3.5 },
        { 3, 4, 1, flat::NoteType::Normal, 400.0 },
    };

    const TimelineAt timeline (1.0);

    for (const auto& c : cases)
    {
        const auto ts = signature (c.numerator, c.denominator);
        SCOPED_TRACE (testing::Message() << c.numerator << "/" << c.denominator << " division " << c.division << " type " << static_cast<int> (c.type));
        EXPECT_DOUBLE_EQ (timeline.getGridX (0, c.division, ts, c.type), 60.0);
        // A negative index is held at the start of the first bar.
        EXPECT_DOUBLE_EQ (timeline.getGridX (-3, c.division, ts, c.type), 60.0);
        EXPECT_NEAR (timeline.getGridX (1, c.division, ts, c.type) - 60.0, c.expectedStep, 1e-9);
        EXPECT_NEAR (timeline.getGridX (3, c.division, ts, c.type) - 60.0, 3.0 * c.expectedStep, 1e-9);
    }
}
