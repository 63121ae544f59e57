/*
 * Checks the vertical time lines and horizontal value lines of the grid's rows, and the snapping
 * that follows the same settings. Settings go into the rig's context, and posted messages are
 * delivered before a row is examined, since a row takes changes over from there. The lines are
 * then read in two ways: by walking them through a callback, which gives columns and kinds, or by
 * painting the row and sampling pixels. At zoom 1 the axis starts at column 60 and a bar is 300 px
 * wide, so the default four bars end at column 1260.
 */
#include "GridRig.h"

#include <gui/lookandfeel/Palette.h>

#include <cmath>
#include <limits>
#include <map>

using namespace grid_testing;
using namespace testing_support;
using Kind = ParameterRowBase::LineKind;

namespace
{
// Collects the reported lines by column. If a column is reported more than once, the last kind
// replaces the earlier ones.
std::map<int, Kind> walk (const ParameterRowBase& row, int first, int last)
{
    std::map<int, Kind> lines;
    row.walkVerticalLines (first, last, [&] (int column, Kind kind) { lines[column] = kind; });
    return lines;
}

/** The lines a 1260-px row should show: steps of the given pixel widths from the axis start, with bar before beat before grid. */
std::map<int, Kind> expectedLines (double beatStep, double gridStep)
{
    // Weaker lines are written first and overwritten by stronger ones: column 360 is set as grid,
    // then beat, and ends up as bar.
    std::map<int, Kind> lines;

    // The small allowance keeps the line at 1260 when repeated addition overshoots by a rounding
    // error. The cast drops fractions, so a line at 97.5 belongs to column 97.
    for (auto x = 60.0; x <= 1260.0 + 1.0e-9; x += gridStep)
        lines[static_cast<int> (x)] = Kind::grid;

    for (auto x = 60.0; x <= 1260.0 + 1.0e-9; x += beatStep)
        lines[static_cast<int> (x)] = Kind::beat;

    for (auto x = 60; x <= 1260; x += 300)
        lines[x] = Kind::bar;

    return lines;
}
} // namespace

TEST (GridLines, DefaultsDrawBarsAndBeatsOnly)
{
    GridRig rig;
    const auto& row = rig.single (PT::Volume);
    ASSERT_EQ (row.getWidth(), 1260);

    const auto lines = walk (row, 0, row.getWidth());
    // In 4/4 a beat is 300 / 4 = 75 px and so is the default grid step, so beats and bars cover
    // every grid line.
    EXPECT_EQ (lines, expectedLines (75.0, 75.0));

    for (auto bar : { 60, 360, 660, 960, 1260 })
        EXPECT_EQ (lines.at (bar), Kind::bar) << bar;

    for (auto beat : { 135, 210, 285 })
        EXPECT_EQ (lines.at (beat), Kind::beat) << beat;

    EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [] (const auto& l) { return l.second == Kind::grid; }), 0);
}

TEST (GridLines, DivisionsAndTripletsMergeWithBeatsAndBars)
{
    struct Case
    {
        int division;
        flat::NoteType type;
        double gridStep;
    };

    // A normal step is 300 / division, a triplet two thirds of that and a dotted one one and a
    // half times: 4 as a triplet gives 75 * 2 / 3 = 50. Division 2 gives 150, which falls on beats
    // or bars throughout and adds no grid line of its own.
    const Case cases[] {
        { 8, flat::NoteType::Normal, 37.5 },
        { 4, flat::NoteType::Triplet, 50.0 },
        { 16, flat::NoteType::Dotted, 18.75 * 1.5 },
        { 2, flat::NoteType::Normal, 150.0 },
    };

    GridRig rig;
    const auto& row = rig.single (PT::Pan);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "division " << c.division << " type " << static_cast<int> (c.type));
        rig.setGrid (c.division, c.type);
        EXPECT_EQ (walk (row, 0, row.getWidth()), expectedLines (75.0, c.gridStep));
    }

    rig.setGrid (8);
    const auto lines = walk (row, 0, row.getWidth());
    // The first and third steps of 37.5 px: 60 + 37.5 = 97.5 and 60 + 112.5 = 172.5, both cut
    // down. The second lands on 135, where the beat wins.
    EXPECT_EQ (lines.at (97), Kind::grid);
    EXPECT_EQ (lines.at (172), Kind::grid);
    EXPECT_EQ (lines.at (135), Kind::beat);
}

TEST (GridLines, PixelsOfTheLinesAndValueBands)
{
    GridRig rig;
    rig.setGrid (8);
    auto& row = rig.single (PT::Volume);
    auto& pitch = rig.single (PT::Pitch);

    // Both taps lie clear of column 500, at about x 150 and x 540. That column also falls between
    // the vertical lines at 472 and 510, so it shows horizontal lines alone.
    rig.addTap (0.3, PT::Volume, 0.8f);
    rig.addTap (1.6, PT::Pitch, 0.3f);
    const auto image = snapshot (row);
    saveForReview (snapshot (*rig.grid), "grid-division-8");
    const auto line = Palette::gridLine;
    const auto y = 40; // between the top label and the middle value line

    EXPECT_TRUE (coloursMatch (pixelAt (image, 360, y), line.brighter (0.5f)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 135, y), line));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 97, y), line.darker (0.5f)));
    // The line at 97.5 fills column 97 and doesn't bleed into the next one, so lines stay one
    // pixel wide even at fractional positions.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 98, y), Palette::darkBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 500, 0), line));
    // The row is 140 px high, so 139 is its last pixel row, and the brighter middle line lies at
    // 70.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 500, 139), line));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 500, 70), line.brighter (0.5f)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 500, 69), Palette::darkBackground));
    // Value lines start at the axis.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 59, 70), Palette::darkBackground));

    // The pitch row: 23 semitone lines, the twelfth brighter.
    const auto pitchImage = snapshot (pitch);
    int plain = 0, bright = 0;

    // Rows 0 and 139 are left out because the edge lines would be counted too. The 24 semitone
    // steps between them leave 23 inner lines: 22 plain and one bright, at 70.
    for (int py = 1; py < 139; ++py)
    {
        const auto c = pitchImage.getPixelAt (500, py);
        plain += c == line ? 1 : 0;
        bright += c == line.brighter (0.5f) ? 1 : 0;
    }

    EXPECT_EQ (plain, 22);
    EXPECT_EQ (bright, 1);
    EXPECT_TRUE (coloursMatch (pixelAt (pitchImage, 500, 70), line.brighter (0.5f)));
}

TEST (GridLines, UnusableSettingsNeverReachTheLinesOrTheSnapping)
{
    // Values the context stores as they come: divisions outside 1..64 and time signatures with a
    // side at 0 or below fall back to the defaults in the rows.
    GridRig rig;
    auto& row = rig.single (PT::Volume);
    // Taken before any setting changes, as the reference that each bad setting must fall back to.
    const auto defaults = walk (row, 0, row.getWidth());

    for (auto division : { 0, -4, 65, 1000 })
    {
        rig.setGrid (division);
        EXPECT_EQ (row.getGridSettings().division, 4) << division;
        EXPECT_EQ (walk (row, 0, row.getWidth()), defaults) << division;
    }

    // The division is valid again here, so the note type is the only bad value. The context is
    // changed directly, hence the explicit delivery of messages that setGrid would otherwise do.
    rig.context.updateGridSettings ([] (flat::GridSettingsT& g) {
        g.division = 4;
        g.noteType = static_cast<flat::NoteType> (9);
    });
    deliverPostedMessages();
    EXPECT_EQ (row.getGridSettings().noteType, flat::NoteType::Normal);

    // One bad side discards the whole signature: 3/-8 becomes 4/4 and keeps nothing of the 3.
    for (auto [numerator, denominator] : { std::pair { 0, 4 }, { 4, 0 }, { -3, 4 }, { 3, -8 } })
    {
        rig.setTimeSignature (numerator, denominator);
        EXPECT_EQ (row.getTimeSignature().numerator, 4);
        EXPECT_EQ (row.getTimeSignature().denominator, 4);
        EXPECT_EQ (walk (row, 0, row.getWidth()), defaults);
        // With a grid step of 0.25 bar, 0.3 is 1.2 steps and snaps to the first.
        EXPECT_DOUBLE_EQ (row.snapPosition (0.3), 0.25);
    }
}

TEST (GridLines, ExtremesStayFinite)
{
    // What the context accepts, at its limits: every line walk stays within a few lines per pixel
    // column and every snap gives a finite position.
    struct Case
    {
        int numerator, denominator, division;
        flat::NoteType type;
        double zoom;
        int bars;
    };

    // The largest int, so multiplying a side by 2 or more in int arithmetic would overflow.
    const auto big = std::numeric_limits<int>::max();

    const Case cases[] {
        { 4, 4, 64, flat::NoteType::Triplet, 10.0, 100 },
        { 4, 4, 64, flat::NoteType::Dotted, 0.3, 100 },
        { 1, 64, 64, flat::NoteType::Triplet, 0.3, 1 },
        { 99, 1, 64, flat::NoteType::Triplet, 0.3, 100 },
        { big, 4, 64, flat::NoteType::Triplet, 10.0, 100 },
        { 4, big, 1, flat::NoteType::Normal, 10.0, 100 },
        { big, big, 64, flat::NoteType::Dotted, 0.3, 100 },
    };

    GridRig rig;
    auto& row = rig.single (PT::Volume);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.numerator << "/" << c.denominator << " division " << c.division << " zoom " << c.zoom << " bars " << c.bars);
        rig.setTimeSignature (c.numerator, c.denominator);
        rig.setGrid (c.division, c.type);
        rig.setTimeline (c.zoom, c.bars);
        // Widths run from 0.3 * 300 * 1 + 60 = 150 to 10 * 300 * 100 + 60 = 300060 px.
        ASSERT_EQ (row.getWidth(), static_cast<int> (c.zoom * 300.0 * c.bars + 60.0));

        std::int64_t calls = 0;
        auto lastColumn = -1;
        auto ordered = true;
        row.walkVerticalLines (0, row.getWidth(), [&] (int column, Kind) {
            ++calls;
            // Columns may repeat, as several lines can share a pixel, but must never go back.
            ordered = ordered && column >= lastColumn;
            lastColumn = column;
        });

        EXPECT_GT (calls, 0);
        // At most six calls per column, so the work is bounded by the width however dense the
        // lines would be.
        EXPECT_LE (calls, 6 * (static_cast<std::int64_t> (row.getWidth()) + 1));
        EXPECT_TRUE (ordered);

        // Painting walks only the clip: an image of the first 1260 columns.
        const auto image = paintInto (1260, row.getHeight(), 1.0f, [&] (juce::Graphics& g) { row.paint (g); });
        // Column 30 lies left of the axis, where no line may appear.
        EXPECT_TRUE (coloursMatch (pixelAt (image, 30, 40), Palette::darkBackground));

        for (auto p : { 0.0, 0.013, 0.5, 3.7, 99.99 })
            EXPECT_TRUE (std::isfinite (row.snapPosition (p))) << p;
    }
}

TEST (GridLines, PaintingAPartOfTheRowDrawsWhatTheWholeDraws)
{
    GridRig rig;
    rig.setGrid (16, flat::NoteType::Triplet);
    rig.setTimeSignature (7, 8);
    auto& row = rig.single (PT::Volume);

    const auto whole = snapshot (row);
    const auto part = paintInto (300, row.getHeight(), 1.0f, [&] (juce::Graphics& g) {
        // The shift comes first, so the clip is given in row coordinates: columns 400 to 699 land
        // on image columns 0 to 299.
        g.setOrigin (-400, 0);
        g.reduceClipRegion (400, 0, 300, row.getHeight());
        row.paint (g);
    });

    for (int x = 0; x < 300; ++x)
        ASSERT_EQ (part.getPixelAt (x, 40), whole.getPixelAt (x + 400, 40)) << x + 400;
}
