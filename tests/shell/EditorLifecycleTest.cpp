// Two editors in turn in one process, each opened, used and closed as a host does: nothing they
// leave behind (look-and-feel, command target, timers, tooltip window) may outlive them.

#include "ShellTestSupport.h"

#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <gui/lookandfeel/DelayLookAndFeel.h>

using namespace testing_support;
using namespace shell_testing;

TEST (EditorLifecycle, OpenUseAndCloseTwiceInOneProcess)
{
    PluginUnderTest plugin (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1());
    // The context and the key mappings live as long as the plugin, so both rounds share them and
    // the second one meets whatever the first has left there.
    auto& context = plugin.getContext();
    auto& mappings = *context.getCommandManager().getKeyMappings();

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        auto& editor = plugin.openEditorOnDesktop();
        // The open editor holds exactly one scope, and while it does the plugin's look-and-feel is
        // the default.
        EXPECT_EQ (DefaultLookAndFeelScope::getNumActiveScopes(), 1);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &DelayLookAndFeel::getInstance());

        auto& view = mainViewOf (editor);
        context.setTooltipsEnabled (true);
        context.getViewSettings().settingsMenuOpen = true;

        EXPECT_TRUE (pressKey (mappings, juce::KeyPress ('+', ctrlShift, 0)));
        // Only posted at this point, in contrast to the key press above, which acts at once.
        view.getZoomOutButton().triggerClick();

        PeerMouse mouse (editor);
        auto& edge = view.getBeatsHeader().getBeatsTimeline().getScrollComponent().getLeftEdge();
        mouse.press (edge, { 3.0f, 10.0f });
        mouse.dragTo (edge, { 13.0f, 10.0f });
        mouse.release (edge, { 13.0f, 10.0f });
        {
            // The inner block lets go of Ctrl before the resize that follows.
            const HeldModifiers ctrl (juce::ModifierKeys::commandModifier);
            mouse.wheel (view.getBeatsHeader(), { 300.0f, 10.0f }, 0.25f);
        }

        editor.setBoundsConstrained ({ 0, 0, 1100, 700 });
        // Changes the layout under the open editor. It stays changed, so the second round opens
        // with stereo outputs instead of 5.1.
        prepareWithLayout (plugin.getProcessor(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
        context.setTooltipsEnabled (false);

        // Close with the size updates, the timeline deliveries and the value change still posted.
        asPluginEditor (editor).scheduleSizeUpdate();
        context.updateTimelineSettings ([] (flat::TimelineSettingsT& s) { s.zoom = 1.0; }, kdsp::CallbackStrategy::Asynchronous);
        plugin.closeEditor();

        EXPECT_EQ (DefaultLookAndFeelScope::getNumActiveScopes(), 0);
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &DelayLookAndFeel::getInstance());
        EXPECT_FALSE (pressKey (mappings, juce::KeyPress ('+', ctrlShift, 0)));
        // Runs what was still posted when the editor closed. A callback that kept hold of the
        // destroyed editor would touch it here.
        EXPECT_TRUE (deliverPostedMessages (3));
    }
}
