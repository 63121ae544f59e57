// The main view's layout, scrolling together, the settings menu and the zoom gestures in the
// whole editor.

#include "ShellTestSupport.h"

#include <gui/lookandfeel/Palette.h>
#include <juce/gui/ErasedScopeGuard.h>

using namespace testing_support;
using namespace shell_testing;

namespace
{
double zoomOf (PluginContext& context)
{
    return context.getTimelineSettings().zoom;
}

// Asks for a difference of more than 0.01 on a brightness scale of 0 to 1, so that rounding in the
// rendering does not count as shade.
bool isDarker (juce::Colour a, juce::Colour than)
{
    return a.getBrightness() < than.getBrightness() - 0.01f;
}
} // namespace

TEST (MainView, LayoutAndOrderAt900By549)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto& view = mainViewOf (editor);
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 900, 549));

    // The bounds fit together: the column and the grid start at 70 + 29 = 99 and take the
    // remaining 450 px, and the ruler and the grid share the 900 - 167 = 733 px beside the column.
    // The header's shadow takes no room of its own but lies over the first 8 px below the header.
    EXPECT_EQ (view.getHeaderComponent().getBounds(), juce::Rectangle<int> (0, 0, 900, 70));
    EXPECT_EQ (view.getHeaderShadow().getBounds(), juce::Rectangle<int> (0, 70, 900, 8));
    EXPECT_EQ (view.getParametersViewport().getBounds(), juce::Rectangle<int> (0, 99, 167, 450));
    EXPECT_EQ (view.getBeatsHeader().getBounds(), juce::Rectangle<int> (167, 70, 733, 29));
    // The buttons stand on the ruler, 5 px below its top and 6 px from the right edge, with a gap
    // of 2 px: 875 - 19 - 2 = 854.
    EXPECT_EQ (view.getZoomInButton().getBounds(), juce::Rectangle<int> (875, 75, 19, 19));
    EXPECT_EQ (view.getZoomOutButton().getBounds(), juce::Rectangle<int> (854, 75, 19, 19));
    EXPECT_EQ (view.getGridViewport().getBounds(), juce::Rectangle<int> (167, 99, 733, 450));
    EXPECT_EQ (view.getMenuComponent().getBounds(), view.getLocalBounds());

    // Four rows of the stereo layout, all of them in the grid and the column.
    EXPECT_EQ (view.getGridComponent().getBounds(), juce::Rectangle<int> (0, 0, 1260, 600));
    // As tall as the grid, four rows of 150 px, so the two can scroll together to the same end.
    EXPECT_EQ (view.getParametersComponent().getBounds(), juce::Rectangle<int> (0, 0, 167, 600));

    // The order decides what covers what: the shadow has to come after the beats header to darken
    // it, and the zoom buttons come last so that the menu, which spans the whole view, does not
    // cover them.
    const juce::Array<juce::Component*> backToFront { &view.getHeaderComponent(), &view.getGridViewport(), &view.getBeatsHeader(), &view.getHeaderShadow(), &view.getParametersViewport(), &view.getMenuComponent(), &view.getZoomInButton(), &view.getZoomOutButton() };
    EXPECT_EQ (view.getChildren(), backToFront);
    EXPECT_FALSE (view.getMenuComponent().isVisible());
    EXPECT_FALSE (view.isLevelMeterShown());

    EXPECT_EQ (view.getZoomInButton().getName(), "Zoom In");
    EXPECT_EQ (view.getZoomOutButton().getName(), "Zoom Out");
}

TEST (MainView, SnapshotShowsTheZoomButtonsTheHeaderShadowAndNoMeter)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    const auto image = snapshot (editor);
    saveForReview (image, "main-view-900x549");

    // Samples each button at half its height, 2 px in from its left edge.
    for (auto x : { 875, 854 })
        EXPECT_TRUE (coloursMatch (pixelAt (image, x + 2, 75 + 9), Palette::scrollPink)) << x;

    // The shadow darkens the top of the beats header and ends 8 px below the header.
    const auto stripColour = Palette::beatsHeaderBackground;
    // The shadow covers rows 70 to 77, so row 74 is shaded and row 80 is not. Column 700 is right
    // of the pink rectangle, which ends at 167 + 420 = 587, so both rows can be compared with the
    // bare strip.
    EXPECT_TRUE (isDarker (pixelAt (image, 700, 74), stripColour));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 700, 80), stripColour));
    // Above the parameter column, beside the ruler, the view's own background shows.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 80, 90), Palette::background));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 10, 5), Palette::headerBackground));

    // Without the meter the grid reaches the right edge.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 870, 120), Palette::darkBackground));
}

TEST (MainView, AWindowOf249ShowsTheHeadersAndOneRow)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    editor.setBoundsConstrained ({ 0, 0, 900, 100 });
    ASSERT_EQ (editor.getHeight(), 249);
    // The 100 px asked for become 249, of which the headers take 99 and leave a single row of 150.
    EXPECT_EQ (mainViewOf (editor).getGridViewport().getHeight(), 150);
}

TEST (MainView, GridScrollsRulerAndColumnAndTheRulerOnlyTheGridsX)
{
    PluginUnderTest plugin;
    auto& view = mainViewOf (plugin.openEditor());
    auto& grid = view.getGridViewport();
    auto& ruler = view.getBeatsHeader().getViewport();
    auto& column = view.getParametersViewport();

    // 150 is the lowest position the grid has, 600 - 450, and the column must be able to follow it
    // that far.
    grid.setViewPosition (100, 150);
    // The ruler takes over only the x, since it has nothing to scroll vertically.
    EXPECT_EQ (ruler.getViewPosition(), juce::Point<int> (100, 0));
    EXPECT_EQ (column.getViewPosition(), juce::Point<int> (0, 150));

    ruler.setViewPosition (200, 0);
    // The ruler passes on its x alone. Handing over its whole position would send the grid, and
    // the column with it, back to the top.
    EXPECT_EQ (grid.getViewPosition(), juce::Point<int> (200, 150));
    EXPECT_EQ (column.getViewPosition(), juce::Point<int> (0, 150));

    column.setViewPosition (0, 50);
    // In the same way the column moves the grid's y and leaves the x at 200.
    EXPECT_EQ (grid.getViewPosition(), juce::Point<int> (200, 50));
    EXPECT_EQ (ruler.getViewPosition(), juce::Point<int> (200, 0));
}

TEST (MainView, SettingsMenuFollowsTheProcessorsValueAndClosesOnAPressOutside)
{
    PluginUnderTest plugin;
    // This reference stays valid when the editor closes, because the value belongs to the plugin's
    // context.
    auto& open = plugin.getContext().getViewSettings().settingsMenuOpen;
    auto& editor = plugin.openEditorOnDesktop();
    auto& view = mainViewOf (editor);
    auto& menu = view.getMenuComponent();

    open = true;
    // A juce::Value tells its listeners asynchronously, so the menu appears only after the
    // delivery.
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (menu.isVisible());

    PeerMouse mouse (editor);
    // The point lies over the grid, outside the panel of the menu, although the menu component
    // itself spans the whole view.
    mouse.click (view, { 300.0f, 300.0f });
    ASSERT_TRUE (deliverPostedMessages());
    // The press goes through the shared value: the menu writes false to it, and the view hides the
    // menu in answer.
    EXPECT_FALSE (static_cast<bool> (open.getValue()));
    EXPECT_FALSE (menu.isVisible());

    // The value lives in the processor: a reopened editor shows the menu as it was left.
    open = true;
    ASSERT_TRUE (deliverPostedMessages());
    plugin.closeEditor();
    // No messages are delivered after the reopening, so the new view must take the value over
    // while it is being built.
    EXPECT_TRUE (mainViewOf (plugin.openEditor()).getMenuComponent().isVisible());
}

TEST (MainView, CtrlWheelOverTheRulerZoomsAsOverTheGridAndAPlainWheelScrolls)
{
    PluginUnderTest plugin;
    auto& context = plugin.getContext();
    auto& editor = plugin.openEditorOnDesktop();
    auto& view = mainViewOf (editor);
    auto& ruler = view.getBeatsHeader().getBeatsTimeline();
    PeerMouse mouse (editor);

    {
        // Held for this block only; a Ctrl that stayed down would turn the plain wheel further on
        // into a zoom.
        const HeldModifiers ctrl (juce::ModifierKeys::commandModifier);
        mouse.wheel (ruler.getScrollComponent(), { 100.0f, 10.0f }, 0.5f);
    }
    // The wheel's movement is added to the zoom: 1.0 + 0.5 = 1.5, and the grid becomes 4 × 450 +
    // 60 = 1860 px wide.
    EXPECT_DOUBLE_EQ (zoomOf (context), 1.5);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == 1860 + 167; })) << maximumWidthOf (editor);

    {
        const HeldModifiers ctrl (juce::ModifierKeys::commandModifier);
        mouse.wheel (view.getGridComponent(), { 100.0f, 10.0f }, -0.5f);
    }
    // Back to exactly 1.0 over the grid, as the step is added and not scaled; half of 1.5 taken
    // off would leave 0.75.
    EXPECT_DOUBLE_EQ (zoomOf (context), 1.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == 1427; }));

    // A wheel without Ctrl scrolls the ruler, and the grid with it.
    mouse.wheel (ruler, { 600.0f, 10.0f }, -0.5f);
    EXPECT_DOUBLE_EQ (zoomOf (context), 1.0);
    EXPECT_GT (view.getBeatsHeader().getViewport().getViewPositionX(), 0);
    // The wheel was turned over the ruler, so an equal position shows that the grid has followed
    // it.
    EXPECT_EQ (view.getGridViewport().getViewPositionX(), view.getBeatsHeader().getViewport().getViewPositionX());

    // With the whole timeline in view, Ctrl + wheel down zooms out no further.
    context.updateTimelineSettings ([] (flat::TimelineSettingsT& s) { s.zoom = 0.5; }, kdsp::CallbackStrategy::Asynchronous);
    ASSERT_TRUE (deliverPostedMessages());
    {
        const HeldModifiers ctrl (juce::ModifierKeys::commandModifier);
        mouse.wheel (ruler, { 100.0f, 10.0f }, -0.5f);
    }
    // At 0.5 the ruler needs 4 × 150 + 66 = 666 px and fits into the 727 px of its view, so the
    // wheel stops there, whereas dragging an edge can go down to 0.3.
    EXPECT_DOUBLE_EQ (zoomOf (context), 0.5);
}

TEST (MainView, EveryZoomChangeRenewsTheMaximumWidthNeverBelowTheMinimum)
{
    PluginUnderTest plugin;
    auto& context = plugin.getContext();
    auto& editor = plugin.openEditorOnDesktop();
    auto& rectangle = mainViewOf (editor).getBeatsHeader().getBeatsTimeline().getScrollComponent();
    PeerMouse mouse (editor);

    // Presses in the edge's coordinates but moves in the editor's, which stay put while the edge
    // shifts with the zoom. The starting point is worked out before the press for the same reason.
    const auto dragEdge = [&] (juce::Component& edge, float dx) {
        const auto centre = edge.getLocalBounds().getCentre().toFloat();
        const auto pressed = editor.getLocalPoint (&edge, centre);
        mouse.press (edge, centre);
        mouse.dragTo (editor, pressed + juce::Point<float> (dx, 0.0f));
        mouse.release (editor, pressed + juce::Point<float> (dx, 0.0f));
    };

    dragEdge (rectangle.getLeftEdge(), 10.0f);
    EXPECT_DOUBLE_EQ (zoomOf (context), 1.1);
    // Ten pixels on the left edge add 0.1, and four bars of 330 px plus 60 make 1380.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == 1380 + 167; })) << maximumWidthOf (editor);

    // Starts from the 1.1 left by the first drag: 1.1 - 100 × 0.002 = 0.9, which makes the grid
    // 1140 px wide.
    dragEdge (rectangle.getRightEdge(), 100.0f);
    EXPECT_DOUBLE_EQ (zoomOf (context), 0.9);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == 1140 + 167; })) << maximumWidthOf (editor);

    // Four bars at zoom 0.5 are 660 px: the window may not be narrower than 900 all the same.
    flat::TimelineSettingsT restored;
    restored.zoom = 0.5;
    // Replaces the whole settings, as restoring a saved state does, so this path has to renew the
    // limits as the gestures do. 660 + 167 = 827 is raised to 900.
    context.setTimelineSettings (restored);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == 900; })) << maximumWidthOf (editor);
    EXPECT_EQ (limitsOf (editor)[0], 900);
    EXPECT_EQ (editor.getWidth(), 900);
}

TEST (MainView, TheStartupOptionShowsTheMeterAtTheRightFedByTheOutputMeter)
{
    // The option is read when the processor is made, from the file in the (temporary) home folder.
    const auto optionsFile = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".ormeltdelay");
    // Has to be written before the plugin is made, since a later change would not be read.
    ASSERT_TRUE (optionsFile.replaceWithText ("show_level_meter = true\n"));
    // Declared ahead of the plugin, so it runs after the plugin is gone, and it also runs when an
    // assertion ends the test early. A file left behind would give later tests a meter.
    const kdsp::ErasedScopeGuard removeOptions ([optionsFile] { optionsFile.deleteFile(); });

    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto& view = mainViewOf (editor);
    auto& meter = view.getLevelMeterComponent();
    ASSERT_TRUE (view.isLevelMeterShown());
    saveForReview (snapshot (editor), "main-view-with-meter");

    EXPECT_TRUE (meter.isVisible());
    // Flush with the right edge, 756 + 144 = 900, and from below the header to the bottom: 549 -
    // 70 = 479.
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (756, 70, 144, 479));
    EXPECT_EQ (meter.getNumChannels(), 2);

    // The grid and the ruler give up the meter's width; the zoom buttons move with the ruler.
    EXPECT_EQ (view.getBeatsHeader().getBounds(), juce::Rectangle<int> (167, 70, 589, 29));
    EXPECT_EQ (view.getGridViewport().getBounds(), juce::Rectangle<int> (167, 99, 589, 450));
    // Moved left by the width of the meter: 875 - 144 = 731.
    EXPECT_EQ (view.getZoomInButton().getBounds(), juce::Rectangle<int> (731, 75, 19, 19));

    // The meter is in front of the settings menu and behind the zoom buttons.
    const juce::Array<juce::Component*> backToFront { &view.getHeaderComponent(), &view.getGridViewport(), &view.getBeatsHeader(), &view.getHeaderShadow(), &view.getParametersViewport(), &view.getMenuComponent(), &meter, &view.getZoomInButton(), &view.getZoomOutButton() };
    EXPECT_EQ (view.getChildren(), backToFront);

    // The whole grid can still be shown beside the meter.
    EXPECT_EQ (maximumWidthOf (editor), 1260 + 167 + 144);
}

TEST (MainView, WithoutTheOptionTheMeterIsNeitherShownNorFed)
{
    PluginUnderTest plugin;
    auto& meter = mainViewOf (plugin.openEditor()).getLevelMeterComponent();
    EXPECT_FALSE (meter.isVisible());
    // The meter object exists without the option, but it is not a child of the view, so it takes
    // no room and is missing from the order of the children.
    EXPECT_EQ (meter.getParentComponent(), nullptr);
    // No channels means that it was never connected to the output; with the option on, a stereo
    // layout gives it two.
    EXPECT_EQ (meter.getNumChannels(), 0);
}
