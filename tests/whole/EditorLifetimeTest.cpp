// The editor opened and closed again and again while a host's audio thread plays through the
// processor, each time with menus and popups open at the moment it closes. Run under the address
// sanitizer by scripts/test-sanitizers.sh: a use after free or a leak there fails the run.

#include "WholeEditorSupport.h"

#include <dsp/DelayLineList.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>

using namespace testing_support;
using namespace whole_editor;

namespace
{
/** Opens what round n asks for; says what it opened. */
juce::String openSomething (int round, juce::AudioProcessorEditor& editor, PluginContext& context, PeerMouse& mouse)
{
    juce::String opened;

    if (auto* view = findShowing<MainView> (editor))
    {
        // In and out in turn, so the taps stay in sight.
        auto& zoom = round % 2 == 0 ? view->getZoomInButton() : view->getZoomOutButton();
        mouse.click (zoom, centreOf (zoom));
        opened << "zoomed; ";
    }
    else
    {
        ADD_FAILURE() << "no main view to zoom";
    }

    switch (round % 4)
    {
        case 0:
            if (openSettingsMenu (editor, mouse) != nullptr)
                opened << "settings menu; ";
            else
                ADD_FAILURE() << "the settings menu did not open";
            break;

        case 1:
            if (const auto points = showingPoints (editor); ! points.empty() && openPointMenu (editor, *points.front(), mouse) != nullptr)
                opened << "point menu; ";
            else
                ADD_FAILURE() << "no delay point menu opened";
            break;

        case 2:
            if (auto* popup = openChannelPopup (editor, mouse))
            {
                opened << "channel popup; ";

                // And its list of output formats above it.
                if (auto* output = findComponentNamed<juce::Button> (*popup, "Output configuration"))
                {
                    mouse.click (*output, centreOf (*output));
                    opened << "output list; ";
                }
                else
                {
                    ADD_FAILURE() << "the channel popup has no output list button";
                }
            }
            else
            {
                ADD_FAILURE() << "the channel popup did not open";
            }
            break;

        default:
            // A tooltip window and the settings value open at close, without any menu.
            context.setTooltipsEnabled (true);
            context.getViewSettings().settingsMenuOpen = true;
            opened << "tooltips and settings value; ";
            break;
    }

    return opened;
}
} // namespace

TEST (EditorLifetime, OpenedAndClosedTwentyTimesWhileAudioPlaysWithMenusOpen)
{
    PluginUnderTest plugin (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1());
    auto& context = plugin.getContext();
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    AudioThread audio (plugin.getProcessor());

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        context.getViewSettings().settingsMenuOpen = false;
        context.setTooltipsEnabled (false);

        auto& editor = plugin.openEditorOnDesktop();
        PeerMouse mouse (editor);
        const auto opened = openSomething (round, editor, context, mouse);
        SCOPED_TRACE (("open at close: " + opened).toStdString());

        // The audio thread keeps rendering while the editor is open and busy.
        ASSERT_TRUE (audio.waitForMoreBlocks());

        plugin.closeEditor();

        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (DefaultLookAndFeelScope::getNumActiveScopes(), 0);
        ASSERT_TRUE (audio.waitForMoreBlocks());
    }

    audio.stop();
    context.setTooltipsEnabled (false);
    deliverPostedMessages();

    // The processor is whole: its taps are there and it still renders.
    EXPECT_EQ (context.getDelayLineList().getNumDelayLines(), 4);
    juce::AudioBuffer<float> buffer (6, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    plugin.getProcessor().processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 512)));
}
