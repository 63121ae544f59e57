/*
 * Runs the header and the parameter column inside a complete editor, to check that they are wired
 * to the plugin's layout, parameters, view settings and taps. Each test opens an editor from a
 * PluginUnderTest, finds the views in its component tree, and changes something through the mouse,
 * the context or a separate host thread. It then pumps messages until the views have followed.
 * Tests that use PeerMouse open the editor on the desktop, so that events pass through a real
 * window peer.
 */
#include <dsp/DelayLineList.h>
#include <gui/components/header/MainHeaderView.h>
#include <gui/components/parameters/MainParametersSection.h>
#include <gui/components/parameters/SingleParameterTile.h>
#include <gui/components/rows/DelayLinePoint.h>
#include <model/TypedParameter.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;
using T = flat::ParameterType;
using Set = juce::AudioChannelSet;

// The header and the parameter column inside the whole editor, as a host opens it.

namespace
{
// Returns the match findComponent gives for the type, or throws, which fails the test before a
// null could be dereferenced.
template <typename ComponentType>
ComponentType& findIn (juce::Component& root)
{
    auto* found = findComponent<ComponentType> (root);

    if (found == nullptr)
        throw std::runtime_error ("not in the editor");

    return *found;
}

int visibleTiles (const MainParametersSection& section)
{
    int n = 0;

    for (auto* tile : section.getTiles())
        n += tile->isVisible() ? 1 : 0;

    return n;
}
} // namespace

TEST (HeaderInEditorTest, HeaderAndColumnSitInTheEditorAndFollowTheRunningLayout)
{
    PluginUnderTest plugin (Set::stereo(), Set::create7point1point4());
    auto& editor = plugin.openEditor();
    auto& header = findIn<MainHeaderView> (editor);
    auto& column = findIn<MainParametersSection> (editor);

    // getLocalArea converts the header's bounds to the editor's coordinates, so this holds however
    // deeply the header is nested: top left corner, full width, 70 px high.
    EXPECT_EQ (editor.getLocalArea (&header, header.getLocalBounds()), juce::Rectangle<int> (0, 0, editor.getWidth(), 70));
    EXPECT_EQ (header.getButtonBar().getBounds(), juce::Rectangle<int> (289, 16, 287, 39)) << "the 900-px layout";
    EXPECT_EQ (column.getWidth(), 167);
    EXPECT_EQ (visibleTiles (column), 8);
    // 1200 px over 8 visible tiles is 150 each. The stereo layout below keeps that ratio with 600
    // px over 4.
    EXPECT_EQ (column.getHeight(), 1200);

    // The host narrows the layout on its own thread: the column follows on the message thread.
    std::thread host ([&plugin] {
        plugin.getContext().getPluginChannelConfiguration().setPluginChannelConfiguration ({ Set::stereo(), Set::stereo() });
    });
    host.join();
    // The join only ensures that the layout has been set. The column resizes while messages are
    // pumped, so its height is waited for before the tiles are counted.
    ASSERT_TRUE (pumpMessagesUntil ([&column] { return column.getHeight() == 600; }));
    EXPECT_EQ (visibleTiles (column), 4);
}

TEST (HeaderInEditorTest, SettingsOpensTheMenuAndHostAutomationMovesTheHeaderAndTheColumn)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditorOnDesktop();
    auto& header = findIn<MainHeaderView> (editor);
    auto& column = findIn<MainParametersSection> (editor);
    auto& context = plugin.getContext();
    PeerMouse mouse (editor);

    auto& settings = header.getSettingsButton();
    mouse.click (settings, settings.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpMessagesUntil ([&context] { return static_cast<bool> (context.getViewSettings().settingsMenuOpen.getValue()); }));
    EXPECT_TRUE (settings.getToggleState());
    // The reverse direction: writing the setting, without a click, must release the button.
    context.getViewSettings().settingsMenuOpen = false;
    ASSERT_TRUE (pumpMessagesUntil ([&settings] { return ! settings.getToggleState(); }));

    auto* pitchEnabled = findParameterOfType (context.getParameters(), T::PitchEnabled);
    auto* dryWet = findParameterOfType (context.getParameters(), T::DryWet);
    auto* volume = findParameterOfType (context.getParameters(), T::Volume);
    ASSERT_TRUE (pitchEnabled != nullptr && dryWet != nullptr && volume != nullptr);

    // setValueNotifyingHost takes a normalised value, so 80 and -12, given in the parameters' own
    // units, are converted first. For the switch, 1.0 is simply on.
    std::thread host ([&] {
        pitchEnabled->setValueNotifyingHost (1.0f);
        dryWet->setValueNotifyingHost (dryWet->convertTo0to1 (80.0f));
        volume->setValueNotifyingHost (volume->convertTo0to1 (-12.0f));
    });
    host.join();

    auto& pitchButton = *findComponentNamed<juce::DrawableButton> (header, "Pitch");
    auto& dryWetKnob = header.getDryWetSection().getKnob();
    auto* volumeTile = dynamic_cast<SingleParameterTile*> (column.getTiles()[0]);
    ASSERT_NE (volumeTile, nullptr);

    // Waits for all three together, since their updates may arrive in different rounds. The
    // tolerance of 0.01 absorbs float rounding from the trip through 0 to 1, and adding 12 gives
    // zero when the knob stands at -12.
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        return pitchButton.getToggleState() && std::abs (dryWetKnob.getValue() - 80.0) < 0.01
            && std::abs (volumeTile->getKnob().getValue() + 12.0) < 0.01;
    }));
    EXPECT_EQ (volumeTile->getValueLabel().getText(), volume->getCurrentValueAsText());
}

TEST (HeaderInEditorTest, AKnobDragInTheColumnMovesItsParameterAndNeverScrollsTheColumn)
{
    PluginUnderTest plugin (Set::stereo(), Set::create7point1point4());
    auto& editor = plugin.openEditorOnDesktop();
    auto& column = findIn<MainParametersSection> (editor);
    auto* viewport = column.findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (viewport, nullptr);
    // Precondition for the last check: a column that fits its viewport could not scroll, and a
    // view position of 0 would prove nothing.
    ASSERT_LT (viewport->getHeight(), column.getHeight()) << "the column scrolls";

    auto* volumeTile = dynamic_cast<SingleParameterTile*> (column.getTiles()[0]);
    ASSERT_NE (volumeTile, nullptr);
    auto& knob = volumeTile->getKnob();
    const auto before = knob.getValue();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();

    PeerMouse mouse (editor);
    mouse.press (knob, centre);
    // Negative y is upwards, so the 60 px drag must raise the value. It goes in two steps, like a
    // real gesture, with the button held throughout.
    mouse.dragTo (knob, centre + juce::Point<float> (0.0f, -30.0f));
    mouse.dragTo (knob, centre + juce::Point<float> (0.0f, -60.0f));
    mouse.release (knob, centre + juce::Point<float> (0.0f, -60.0f));
    // Lets anything the drag has queued run first, so a delayed scroll would be seen too.
    deliverPostedMessages();

    EXPECT_GT (knob.getValue(), before);
    EXPECT_EQ (viewport->getViewPositionY(), 0);
}

TEST (HeaderInEditorTest, ClearAllConfirmedEmptiesTheGridAndCancelKeepsIt)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditorOnDesktop();
    auto& bar = findIn<MainHeaderView> (editor).getButtonBar();
    auto& taps = plugin.getContext().getDelayLineList();
    // The predicate returns false for every point, which keeps findComponent searching through the
    // whole editor. The result is the count gathered on the way, not a found component.
    const auto points = [&editor] {
        int n = 0;
        findComponent<DelayLinePoint> (editor, [&n] (DelayLinePoint& p) { n += p.isVisible() ? 1 : 0; return false; });
        return n;
    };

    ASSERT_EQ (taps.getNumDelayLines(), 4);
    const auto pointsBefore = points();
    // With no visible points to begin with, the comparison after Cancel and the zero after Ok
    // would hold trivially.
    ASSERT_GT (pointsBefore, 0);

    // Cancel goes first because Ok removes the taps that Cancel has to leave in place.
    for (const auto* answer : { "Cancel", "Ok" })
    {
        findComponentNamed<juce::DrawableButton> (bar, "ClearAll")->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&bar] { return bar.getConfirmation() != nullptr && bar.getConfirmation()->isShowing(); }));
        auto& box = *bar.getConfirmation();
        auto* button = findComponent<juce::TextButton> (box, [answer] (juce::TextButton& b) { return b.getButtonText() == answer; });
        ASSERT_NE (button, nullptr) << answer;
        PeerMouse mouse (box);
        mouse.click (*button, button->getLocalBounds().getCentre().toFloat());
        ASSERT_TRUE (pumpMessagesUntil ([&bar] { return bar.getConfirmation() == nullptr; })) << answer;
        // The box can be gone before the rows have caught up, so the queue is delivered before
        // taps and points are counted.
        deliverPostedMessages();

        const auto kept = juce::String (answer) == "Cancel";
        EXPECT_EQ (taps.getNumDelayLines(), kept ? 4 : 0) << answer;
        EXPECT_EQ (points(), kept ? pointsBefore : 0) << answer << ": the rows follow";
    }
}
