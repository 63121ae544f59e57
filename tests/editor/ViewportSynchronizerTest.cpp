/*
 * Checks that linked viewports follow each other along the axes their mode allows, and that
 * subscribers hear about the visible area. The fixture registers three viewports with one
 * synchronizer; a test moves one of them and reads the positions of the others straight away. The
 * remaining tests cover lifetimes: a viewport or a subscriber may be destroyed first, and later
 * moves must still work.
 */
#include <gui/components/CustomViewport.h>

#include <gtest/gtest.h>

namespace
{
// Three viewports laid out as the main view lays them out: the grid scrolls both ways, the
// ruler above it only horizontally, the parameter column beside it only vertically.
struct SynchronisedViewports : public testing::Test
{
    // The sizes leave the grid 527 x 150 px of scroll, the ruler 539 px sideways and the column
    // 150 px down. A viewport clamps its position, so the tests must stay inside these ranges.
    SynchronisedViewports()
    {
        setUp (grid, gridContent, 733, 450, 1260, 600);
        setUp (ruler, rulerContent, 727, 23, 1266, 23);
        setUp (column, columnContent, 167, 450, 167, 600);

        synchronizer.add (grid, CustomViewport::Synchronizer::Mode::Both);
        synchronizer.add (ruler, CustomViewport::Synchronizer::Mode::Horizontal);
        synchronizer.add (column, CustomViewport::Synchronizer::Mode::Vertical);
    }

    static void setUp (CustomViewport& viewport, juce::Component& content, int w, int h, int contentW, int contentH)
    {
        viewport.setScrollBarsShown (false, false, true, true);
        viewport.setBounds (0, 0, w, h);
        content.setSize (contentW, contentH);
        // Passing false leaves the content with its owner, the fixture or the test.
        viewport.setViewedComponent (&content, false);
    }

    struct Recorder : public CustomViewport::Subscriber
    {
        void visibleAreaChanged (CustomViewport&, const juce::Rectangle<int>& area) override { areas.push_back (area); }
        std::vector<juce::Rectangle<int>> areas;
    };

    // Declared before the viewports so that the contents outlive them; the synchronizer, declared
    // last, is destroyed first.
    juce::Component gridContent, rulerContent, columnContent;
    CustomViewport grid, ruler, column;
    CustomViewport::Synchronizer synchronizer;
};
} // namespace

TEST_F (SynchronisedViewports, GridMovesRulerHorizontallyAndColumnVertically)
{
    grid.setViewPosition (100, 150);

    EXPECT_EQ (grid.getViewPosition(), juce::Point<int> (100, 150));
    EXPECT_EQ (ruler.getViewPosition(), juce::Point<int> (100, 0));
    EXPECT_EQ (column.getViewPosition(), juce::Point<int> (0, 150));
}

TEST_F (SynchronisedViewports, RulerMovesOnlyTheGridsX)
{
    grid.setViewPosition (0, 150);
    // The ruler's y is 0, so copying its whole position would lose the grid's y of 150.
    ruler.setViewPosition (200, 0);

    EXPECT_EQ (grid.getViewPosition(), juce::Point<int> (200, 150));
    EXPECT_EQ (column.getViewPosition(), juce::Point<int> (0, 150));
}

TEST_F (SynchronisedViewports, ColumnMovesOnlyTheGridsY)
{
    grid.setViewPosition (300, 0);
    column.setViewPosition (0, 120);

    EXPECT_EQ (grid.getViewPosition(), juce::Point<int> (300, 120));
    EXPECT_EQ (ruler.getViewPosition(), juce::Point<int> (300, 0));
}

TEST_F (SynchronisedViewports, ViewportDestroyedFirstIsSkipped)
{
    {
        CustomViewport gone;
        juce::Component content;
        setUp (gone, content, 100, 100, 2000, 2000);
        // There is no matching removal: the viewport is destroyed at the end of this scope while
        // the synchronizer lives on.
        synchronizer.add (gone, CustomViewport::Synchronizer::Mode::Both);
    }

    grid.setViewPosition (50, 60);
    EXPECT_EQ (column.getViewPosition(), juce::Point<int> (0, 60));
}

TEST_F (SynchronisedViewports, SubscribeReportsTheCurrentAreaAtOnceAndLeavesThePreviousViewport)
{
    grid.setViewPosition (40, 30);

    Recorder recorder;
    recorder.subscribe (grid);
    ASSERT_EQ (recorder.areas.size(), 1u);
    EXPECT_EQ (recorder.areas.front(), juce::Rectangle<int> (40, 30, 733, 450));

    // A recorder follows one viewport at a time, so this drops the grid. The column's immediate
    // report is cleared next; if the grid were still heard, its move would leave two areas instead
    // of one.
    recorder.subscribe (column);
    recorder.areas.clear();
    grid.setViewPosition (0, 0);

    // Only the column's echo of the grid's move reaches it now.
    ASSERT_EQ (recorder.areas.size(), 1u);
    EXPECT_EQ (recorder.areas.front().getY(), 0);
}

TEST_F (SynchronisedViewports, SubscriberDestroyedBeforeItsViewportLeavesTheList)
{
    // Counting from this baseline keeps the test independent of subscribers the grid already has.
    const auto before = grid.getSubscribers().size();
    {
        Recorder recorder;
        recorder.subscribe (grid);
        EXPECT_EQ (grid.getSubscribers().size(), before + 1);
    }
    EXPECT_EQ (grid.getSubscribers().size(), before);
    // A recorder left in the list would be called here after its destruction.
    grid.setViewPosition (10, 10);
}
