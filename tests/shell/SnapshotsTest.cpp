// Pictures of the whole editor for a person to look at (written when ORMELT_SNAPSHOT_DIR is set).

#include "ShellTestSupport.h"

using namespace testing_support;
using namespace shell_testing;

TEST (EditorSnapshots, DefaultWiderZoomedAndWithTheMenuOpen)
{
    PluginUnderTest plugin (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());
    auto& context = plugin.getContext();
    auto& editor = plugin.openEditor();
    saveForReview (snapshot (editor), "editor-900x549");

    editor.setBoundsConstrained ({ 0, 0, 1300, 900 });
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1300, 900));
    saveForReview (snapshot (editor), "editor-1300x900");

    // Zoomed in and scrolled, as a left-edge drag leaves it.
    context.updateTimelineSettings ([] (flat::TimelineSettingsT& s) { s.zoom = 1.6; s.scrollX = 1.2; }, kdsp::CallbackStrategy::Asynchronous);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == 1980 + 167; }));
    saveForReview (snapshot (editor), "editor-1300x900-zoomed");

    context.getViewSettings().settingsMenuOpen = true;
    ASSERT_TRUE (deliverPostedMessages());
    editor.setBoundsConstrained ({ 0, 0, 900, 549 });
    saveForReview (snapshot (editor), "editor-900x549-menu");
}
