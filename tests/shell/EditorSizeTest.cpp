// The window's size and limits follow the views; a user's size survives a layout change.

#include "ShellTestSupport.h"

#include <thread>

using namespace testing_support;
using namespace shell_testing;

namespace
{
using Set = juce::AudioChannelSet;

// Overrides nothing, so the editor has to fill in each limit itself.
struct NoAnswers : public RequestedSizeProvider
{
};

// Gives one height and no height limits, and a maximum width 13 px below its own minimum.
struct Answers : public RequestedSizeProvider
{
    std::optional<int> getRequestedHeight() const override { return 500; }
    std::optional<int> getMinimumWidth() const override { return 900; }
    std::optional<int> getMaximumWidth() const override { return 887; }
};
} // namespace

TEST (EditorSize, FallbacksForAViewWithoutAnswersAndAMaximumNeverBelowTheMinimum)
{
    const auto none = PluginEditor::getSizeLimits (NoAnswers {});
    // The four limits are compared as one list, so a failure prints them together.
    EXPECT_EQ (std::vector<int> ({ none.minimumWidth, none.minimumHeight, none.maximumWidth, none.maximumHeight }), std::vector<int> ({ 900, 249, 10000, 1000 }));
    EXPECT_EQ (PluginEditor::getRequestedSize (NoAnswers {}), juce::Point<int> (900, 550));

    // A short timeline zoomed out asks for less than the minimum width: the maximum is raised.
    const auto some = PluginEditor::getSizeLimits (Answers {});
    EXPECT_EQ (some.maximumWidth, 900);
    // With a requested height and no height limits of its own, the view gets 500 as both minimum
    // and maximum.
    EXPECT_EQ (some.minimumHeight, 500);
    EXPECT_EQ (some.maximumHeight, 500);
}

TEST (EditorSize, StereoOpensAt900By549WithTheGridsLimits)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();

    EXPECT_EQ (editor.getWidth(), 900);
    EXPECT_EQ (editor.getHeight(), 549);
    // The limits are minimum width, minimum height, maximum width and maximum height. The headers
    // take 99 px and a row 150, so 249 is one row, the opening height of 549 is three and 699 is
    // the four rows of stereo. 1427 is the grid's 1260 px plus the column's 167.
    EXPECT_EQ (limitsOf (editor), (std::array<int, 4> { 900, 249, 1427, 699 }));
    EXPECT_TRUE (editor.isResizable());

    // The window cannot be made narrower than 900 or taller than the rows.
    editor.setBoundsConstrained ({ 0, 0, 700, 900 });
    // The request of 700 × 900 breaks both limits and is brought back to the nearest size allowed.
    EXPECT_EQ (editor.getWidth(), 900);
    EXPECT_EQ (editor.getHeight(), 699);
}

TEST (EditorSize, AViewWithoutAnswersOnTopGetsTheFallbacksAndPoppingItBringsTheMainViewBack)
{
    PluginUnderTest plugin;
    auto& editor = asPluginEditor (plugin.openEditor());
    auto& stack = editor.getRootView().getComponentStack();
    auto& main = mainViewOf (editor);

    stack.push (std::make_unique<juce::Component>());
    editor.scheduleSizeUpdate();
    // The update is only scheduled, so the test waits for the height to go from the main view's
    // 549 to the fallback of 550.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getHeight() == 550; }));
    EXPECT_EQ (editor.getWidth(), 900);
    EXPECT_EQ (limitsOf (editor), (std::array<int, 4> { 900, 249, 10000, 1000 }));
    // The main view is hidden and not destroyed, which is why the reference taken before the push
    // still holds after the pop.
    EXPECT_FALSE (main.isVisible());

    stack.pop();
    EXPECT_TRUE (main.isVisible());
    EXPECT_EQ (&mainViewOf (editor), &main);
}

TEST (EditorSize, MoreRowsRaiseTheMaximumHeightAfterOneSizeUpdate)
{
    PluginUnderTest plugin (Set::mono(), Set::mono());
    auto& editor = plugin.openEditor();
    // Mono has three rows: 99 + 3 × 150 = 549, so the window opens at its maximum height.
    EXPECT_EQ (limitsOf (editor), (std::array<int, 4> { 900, 249, 1427, 549 }));
    EXPECT_EQ (editor.getHeight(), 549);

    prepareWithLayout (plugin.getProcessor(), Set::stereo(), Set::create7point1point4());
    ASSERT_TRUE (deliverPostedMessages (3));

    // Volume, centre, LFE, pan, front/rear, top/bottom, filters and pitch.
    EXPECT_EQ (limitsOf (editor), (std::array<int, 4> { 900, 249, 1427, 1299 }));
    EXPECT_EQ (editor.getHeight(), 549) << "the requested height is that of three rows in every layout";
}

TEST (EditorSize, AWindowTheUserResizedKeepsItsSizeWithinTheNewLimits)
{
    PluginUnderTest plugin (Set::stereo(), Set::create7point1point4());
    auto& editor = plugin.openEditor();

    editor.setBoundsConstrained ({ 0, 0, 1200, 900 });
    // The size lies within the limits of 7.1.4, so nothing has been cut before the layouts change.
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1200, 900));

    // More room for rows: the window stays as the user left it.
    prepareWithLayout (plugin.getProcessor(), Set::stereo(), Set::create5point1());
    ASSERT_TRUE (deliverPostedMessages (3));
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 900);

    // Fewer rows than the window shows: only the height shrinks, to the new maximum.
    prepareWithLayout (plugin.getProcessor(), Set::mono(), Set::mono());
    ASSERT_TRUE (deliverPostedMessages (3));
    // The maximum width does not depend on the rows, so the width stays while the height drops
    // from 900 to 99 + 3 × 150 = 549.
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 549);
}

TEST (EditorSize, ALayoutChangedOnAHostThreadReachesTheViewsOnTheMessageThread)
{
    PluginUnderTest plugin (Set::mono(), Set::mono());
    auto& editor = plugin.openEditor();
    auto& grid = mainViewOf (editor).getGridComponent();
    ASSERT_EQ (grid.getHeight(), 450);

    auto& processor = plugin.getProcessor();
    // Follows the order a host keeps: release, change the buses, then prepare again.
    processor.releaseResources();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    layout.outputBuses.add (Set::create7point1point4());
    ASSERT_TRUE (processor.setBusesLayout (layout));

    // Only prepareToPlay runs on the other thread. The join keeps this thread from pumping
    // messages meanwhile, so the checks below see the editor before the change has been delivered.
    std::thread host ([&processor] { processor.prepareToPlay (48000.0, 512); });
    host.join();

    // Nothing of the editor was touched on the host's thread.
    EXPECT_EQ (grid.getHeight(), 450);
    // Index 3 is the maximum height, still that of three rows.
    EXPECT_EQ (limitsOf (editor)[3], 549);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return limitsOf (editor)[3] == 1299; }));
    // Eight rows of 150 px, up from 450.
    EXPECT_EQ (grid.getHeight(), 1200);
}

TEST (EditorSize, TooltipWindowFollowsTheSetting)
{
    PluginUnderTest plugin;
    auto& context = plugin.getContext();
    auto& root = asPluginEditor (plugin.openEditor()).getRootView();
    EXPECT_EQ (root.getTooltipWindow(), nullptr);

    context.setTooltipsEnabled (true);
    // The switch reaches the root view as a message, so it has to be delivered before the window
    // can be looked for.
    ASSERT_TRUE (deliverPostedMessages());
    auto* first = root.getTooltipWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (RootView::tooltipDelayMilliseconds, 700);
    // Without a parent the tooltip is a desktop window of its own and is not confined to the
    // editor's bounds.
    EXPECT_EQ (first->getParentComponent(), nullptr);

    context.setTooltipsEnabled (false);
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (root.getTooltipWindow(), nullptr);

    context.setTooltipsEnabled (true);
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_NE (root.getTooltipWindow(), nullptr);

    // An editor opened with tooltips on has its window from the start.
    plugin.closeEditor();
    // No messages are delivered here: the root view has to read the setting while it is being
    // built.
    EXPECT_NE (asPluginEditor (plugin.openEditor()).getRootView().getTooltipWindow(), nullptr);
}

TEST (EditorSize, ATooltipSwitchFromAnotherThreadIsHandedToTheMessageThread)
{
    PluginUnderTest plugin;
    auto& root = asPluginEditor (plugin.openEditor()).getRootView();

    // Calls the listener directly on a foreign thread, where components must not be created, so
    // the window may appear only after the delivery below.
    std::thread other ([&root] { root.onTooltipsEnabledUpdated (true); });
    other.join();
    EXPECT_EQ (root.getTooltipWindow(), nullptr);

    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_NE (root.getTooltipWindow(), nullptr);
}
