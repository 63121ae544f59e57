#include "GridRig.h"

#include <gui/lookandfeel/Palette.h>
#include <shell/ShellTestSupport.h>

#include <thread>

using namespace grid_testing;
using namespace testing_support;
using shell_testing::mainViewOf;

namespace
{
GridView& gridOf (juce::Component& editor)
{
    auto* grid = findComponent<GridView> (editor);

    if (grid == nullptr)
        throw std::runtime_error ("the editor holds no grid");

    return *grid;
}
} // namespace

TEST (EditorGrid, TheEditorShowsTheGridInItsViewport)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto& main = mainViewOf (editor);
    auto& grid = gridOf (editor);

    EXPECT_EQ (&main.getGridComponent(), &grid);
    EXPECT_EQ (main.getGridViewport().getViewedComponent(), &grid);
    EXPECT_EQ (grid.getNumVisibleRows(), 4);
    EXPECT_EQ (grid.getBounds(), juce::Rectangle<int> (0, 0, 1260, 600));
    EXPECT_EQ (positionsIn (rowOfKind (grid, PT::Volume)), (std::vector<double> { 0.25, 0.5, 0.75, 1.0 }));

    // The main view asks for the grid's three rows under the header and the ruler.
    EXPECT_EQ (main.getRequestedHeight(), 450 + MainView::headerHeight + MainView::beatsHeaderHeight);
    EXPECT_EQ (main.getMaximumHeight(), 600 + MainView::headerHeight + MainView::beatsHeaderHeight);

    // Every default dot shows in the editor where its tap is, in the row's plain colour.
    auto& volume = rowOfKind (grid, PT::Volume);
    const auto image = snapshot (editor);
    saveForReview (image, "editor-with-grid");

    for (auto& point : volume.getPoints())
    {
        SCOPED_TRACE (point->getPosition());
        const auto centre = editor.getLocalPoint (point.get(), point->getLocalBounds().getCentre());

        ASSERT_TRUE (editor.getLocalBounds().contains (centre));
        EXPECT_TRUE (coloursMatch (pixelAt (image, centre.x, centre.y), Palette::accentBlue, 1));
    }
}

TEST (EditorGrid, ClicksDeletesAndTheWheelThroughTheEditorWindow)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditorOnDesktop();
    auto& grid = gridOf (editor);
    auto& volume = rowOfKind (grid, PT::Volume);
    auto& list = plugin.getContext().getDelayLineList();
    PeerMouse mouse (editor);

    // A click on an empty spot at 1.5 bars makes a tap there, snapped, in every row.
    mouse.click (volume, { 60.0f + 1.5f * 300.0f + 2.0f, 100.0f });
    ASSERT_EQ (list.getNumDelayLines(), 5);
    EXPECT_EQ (positionsIn (volume), (std::vector<double> { 0.25, 0.5, 0.75, 1.0, 1.5 }));
    EXPECT_EQ (positionsIn (rowOfKind (grid, PT::Pitch)), positionsIn (volume));

    // Ctrl + right click on a dot deletes its tap from every row at once.
    auto* target = volume.getPoints().front().get();
    const auto id = target->getId();
    const auto at = volume.getLocalPoint (target, centreOf (*target));
    mouse.press (*target, centreOf (*target), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier));
    mouse.release (volume, at);
    EXPECT_EQ (list.getNumDelayLines(), 4);
    EXPECT_EQ (list.findDelayLine (id), nullptr);
    EXPECT_EQ (rowOfKind (grid, PT::Pan).findPoint (id), nullptr);

    // Ctrl + wheel up over the grid zooms in, and the grid and the ruler grow with it.
    {
        shell_testing::HeldModifiers ctrl (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        mouse.wheel (volume, { 400.0f, 70.0f }, 0.5f);
    }

    ASSERT_TRUE (pumpMessagesUntil ([&] { return grid.getWidth() == 1860; }));
    EXPECT_DOUBLE_EQ (plugin.getContext().getTimelineSettings().zoom, 1.5);
    EXPECT_EQ (volume.getPoints().back()->getBounds().getCentreX(), 60 + 675) << "the tap at 1.5 bars";
}

TEST (EditorGrid, AHostLayoutChangeWhileTheEditorIsOpen)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto& grid = gridOf (editor);
    auto& main = mainViewOf (editor);

    std::thread host ([&] { shell_testing::prepareWithLayout (plugin.getProcessor(), CS::stereo(), CS::create7point1point4()); });
    host.join();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return grid.getNumVisibleRows() == 8; }));
    EXPECT_EQ (grid.getHeight(), 1200);
    EXPECT_EQ (main.getMaximumHeight(), 1200 + MainView::headerHeight + MainView::beatsHeaderHeight);
    EXPECT_EQ (positionsIn (rowOfKind (grid, PT::TopBottom)), (std::vector<double> { 0.25, 0.5, 0.75, 1.0 }));
    EXPECT_TRUE (rowOfKind (grid, PT::Center).isVisible());
}
