#pragma once

#include <gui/components/CustomViewport.h>
#include <gui/components/rows/DualParameterRow.h>
#include <gui/components/rows/GridView.h>
#include <gui/components/rows/SingleParameterRow.h>
#include <support/TestContext.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace grid_testing
{
using PT = flat::ParameterType;
using CS = juce::AudioChannelSet;

/** The single row of a kind in a grid. */
inline SingleParameterRow& rowOfKind (const GridView& grid, PT type)
{
    for (auto& row : grid.getRows())
        if (auto* s = dynamic_cast<SingleParameterRow*> (row.get()); s != nullptr && s->getType() == type)
            return *s;

    throw std::invalid_argument ("no row of that kind");
}

/** The positions of a row's points, in increasing order. */
inline std::vector<double> positionsIn (const SingleParameterRow& row)
{
    std::vector<double> positions;

    for (auto& p : row.getPoints())
        positions.push_back (p->getPosition());

    std::sort (positions.begin(), positions.end());
    return positions;
}

/**
    A grid on the headless test context, in a viewport that shows all of it (1260 × 600 at the
    defaults), snapping on unless asked otherwise. Taps are added by the test.
*/
struct GridRig
{
    explicit GridRig (const CS& input = CS::stereo(), const CS& output = CS::stereo(), bool snapToGrid = true)
    {
        context.prepare (input, output);
        context.getViewSettings().snapToGrid = snapToGrid;
        viewport.setSize (1260, 600);
        grid = std::make_unique<GridView> (context, viewport);
    }

    ~GridRig()
    {
        grid.reset();
    }

    SingleParameterRow& single (PT type) const { return rowOfKind (*grid, type); }

    DualParameterRow& dual() const
    {
        for (auto& row : grid->getRows())
            if (auto* d = dynamic_cast<DualParameterRow*> (row.get()))
                return *d;

        throw std::logic_error ("no dual row");
    }

    DelayLineList& list() { return context.getDelayLineList(); }

    /** Adds a tap and returns its id (the newest point of the volume row). */
    int addTap (double position, PT kind = PT::Volume, float value = 0.5f)
    {
        list().addDelayLineAtPosition (position, kind, value);
        return single (PT::Volume).getPoints().back()->getId();
    }

    const DelayLine& tap (int id)
    {
        auto* line = list().findDelayLine (id);

        if (line == nullptr)
            throw std::invalid_argument ("no tap with that id");

        return *line;
    }

    void setTimeline (double zoom, int bars = 4)
    {
        auto settings = context.getTimelineSettings();
        settings.zoom = zoom;
        settings.numBars = bars;
        context.setTimelineSettings (settings);
        testing_support::deliverPostedMessages();
    }

    void setGrid (int division, flat::NoteType type = flat::NoteType::Normal)
    {
        context.updateGridSettings ([=] (flat::GridSettingsT& g) {
            g.division = division;
            g.noteType = type;
        });
        testing_support::deliverPostedMessages();
    }

    void setTimeSignature (int numerator, int denominator)
    {
        juce::AudioPlayHead::TimeSignature ts;
        ts.numerator = numerator;
        ts.denominator = denominator;
        context.setTimeSignature (ts);
        testing_support::deliverPostedMessages();
    }

    testing_support::TestContext context;
    CustomViewport viewport;
    std::unique_ptr<GridView> grid;
};

/** The centre of a component in its own coordinates. */
inline juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}
} // namespace grid_testing
