#include "GridRig.h"

#include <numeric>

using namespace grid_testing;
using namespace testing_support;

namespace
{
std::int64_t areaOf (juce::Rectangle<int> r)
{
    return (std::int64_t) r.getWidth() * r.getHeight();
}

/**
    A grid whose points' clocks stand still, so that what a point shows changes only with the
    levels a test hands it, however often it is painted.
*/
struct StillGrid
{
    StillGrid()
    {
        rig.context.prepare (CS::stereo(), CS::create7point1point4());
    }

    /** Adds a tap and stops the clocks of its points in every row. */
    int add (double bars, float volume)
    {
        const auto id = rig.addTap (bars, PT::Volume, volume);

        for (auto* point : pointsOf (id))
            point->setClock ([] { return juce::uint32 (70000); });

        return id;
    }

    std::vector<DelayLinePoint*> pointsOf (int id) const
    {
        std::vector<DelayLinePoint*> found;

        for (auto& row : rig.grid->getRows())
            for (auto* child : row->getChildren())
                if (auto* point = dynamic_cast<DelayLinePoint*> (child); point != nullptr && point->getId() == id)
                    found.push_back (point);

        return found;
    }

    /** A meter tick as the tap's fan-out hands it on: the level (none for 0), then the tick's end. */
    void tick (const std::vector<std::pair<int, double>>& levels)
    {
        for (const auto& [id, level] : levels)
            for (auto* point : pointsOf (id))
            {
                if (level > 0.0)
                    point->onLevelMessage ({ 0, level });

                point->onLevelMessagesProcessed();
            }
    }

    /** The whole grid, every area painted again. */
    juce::Image paintAll() const { return snapshot (*rig.grid); }

    /** The earlier picture with only the areas the rows have asked for painted again, as the window gets them. */
    juce::Image paintAskedFor (const juce::Image& before) const
    {
        auto image = before.createCopy();
        juce::RectangleList<int> asked;

        for (auto& row : rig.grid->getRows())
            for (auto area : row->getPendingPointAreas())
                asked.add (rig.grid->getLocalArea (row.get(), area.getIntersection (row->getLocalBounds())));

        juce::Graphics g (image);
        g.reduceClipRegion (asked);
        rig.grid->paintEntireComponent (g, false);
        return image;
    }

    /** What the viewport shows of the picture: all that the window ever gets of it. */
    juce::Image inView (const juce::Image& picture) const { return picture.getClippedImage (rig.viewport.getViewArea()); }

    GridRig rig { CS::stereo(), CS::create7point1point4() };
};
} // namespace

TEST (PointRepaints, ThePointsOfATickReachTheirRowAsStripsNoLargerThanThePointsApart)
{
    StillGrid grid;

    // Five taps side by side on one line, one far along that line, one above the third.
    std::vector<int> run;

    for (const auto bars : { 0.5, 0.55, 0.6, 0.65, 0.7 })
        run.push_back (grid.add (bars, 0.5f));

    const auto far = grid.add (2.5, 0.5f);
    const auto above = grid.add (0.6, 0.9f);
    const auto silent = grid.add (1.5, 0.5f);
    grid.paintAll();

    auto& volume = grid.rig.single (PT::Volume);
    EXPECT_TRUE (volume.getPendingPointAreas().empty()) << "a paint takes what was asked for";

    std::vector<std::pair<int, double>> levels { { far, 0.3 }, { above, 0.8 }, { silent, 0.0 } };
    for (const auto id : run)
        levels.push_back ({ id, 0.5 });
    grid.tick (levels);

    const auto boundsOf = [&volume] (int id) { return volume.findPoint (id)->getBounds(); };
    const auto& asked = volume.getPendingPointAreas();
    const auto runArea = std::accumulate (run.begin(), run.end(), boundsOf (run[0]), [&] (auto r, int id) { return r.getUnion (boundsOf (id)); });

    EXPECT_EQ (asked.size(), 3u);
    EXPECT_NE (std::find (asked.begin(), asked.end(), runArea), asked.end()) << "one strip for the five";
    EXPECT_NE (std::find (asked.begin(), asked.end(), boundsOf (far)), asked.end());
    EXPECT_NE (std::find (asked.begin(), asked.end(), boundsOf (above)), asked.end());

    std::int64_t apart = 0;
    for (const auto id : run)
        apart += areaOf (boundsOf (id));
    EXPECT_LE (areaOf (runArea), apart);

    for (const auto& area : asked)
        EXPECT_FALSE (area.intersects (boundsOf (silent))) << "a silent point asks for nothing";

    // The same levels again change no colour: nothing is asked for.
    grid.paintAll();
    grid.tick (levels);
    EXPECT_TRUE (volume.getPendingPointAreas().empty());
}

TEST (PointRepaints, PaintingOnlyTheAreasAskedForLeavesTheGridAsAWholePaint)
{
    StillGrid grid;
    std::vector<int> ids;

    for (int i = 0; i < 24; ++i)
        ids.push_back (grid.add (0.25 + 0.11 * i, 0.2f + 0.03f * (float) (i % 7)));

    auto shown = grid.paintAll();

    // Levels that rise, clip, stay and stay silent (the clocks stand still: nothing decays).
    const std::vector<std::vector<double>> ticks {
        { 0.1, 0.5, 0.0, 1.0, 0.02 },
        { 0.3, 0.5, 0.7, 1.2, 0.02 },
        { 0.3, 0.6, 0.7, 0.0, 0.0 },
    };

    for (size_t t = 0; t < ticks.size(); ++t)
    {
        SCOPED_TRACE (t);
        std::vector<std::pair<int, double>> levels;

        for (size_t i = 0; i < ids.size(); ++i)
            levels.push_back ({ ids[i], ticks[t][i % ticks[t].size()] * (i % 3 == 0 ? 1.0 : 0.7) });

        grid.tick (levels);
        const auto partly = grid.paintAskedFor (shown);
        shown = grid.paintAll();
        EXPECT_TRUE (sameImages (grid.inView (partly), grid.inView (shown)));
    }

    EXPECT_EQ (pixelAt (shown, 0, 0), pixelAt (grid.paintAll(), 0, 0));
}

TEST (PointRepaints, RowsOutOfTheViewportsViewAskForNothing)
{
    StillGrid grid;
    const auto id = grid.add (0.5, 0.5f);
    grid.paintAll();

    const auto viewArea = grid.rig.viewport.getViewArea();
    const auto outOfView = [&] (const ParameterRowBase& row) { return ! row.getBounds().intersects (viewArea); };
    auto& rows = grid.rig.grid->getRows();
    ASSERT_TRUE (std::any_of (rows.begin(), rows.end(), [&] (auto& row) { return row->isVisible() && outOfView (*row); }));
    ASSERT_TRUE (std::any_of (rows.begin(), rows.end(), [&] (auto& row) { return row->isVisible() && ! outOfView (*row); }));

    grid.tick ({ { id, 0.8 } });

    for (auto& row : rows)
    {
        if (! row->isVisible())
            continue;

        SCOPED_TRACE ("row at y " + juce::String (row->getY()));
        EXPECT_EQ (row->getPendingPointAreas().empty(), outOfView (*row));
    }
}
