// A user's session with the whole editor, through its window (events through the peer): taps
// made, dragged, duplicated and timed with the mouse and the keyboard, the grid division and the
// output format chosen in the menus, Clear All cancelled and confirmed, then the state saved and
// opened in a new instance. Checked on the processor (taps, settings, what it renders), not only
// on pixels.

#include "WholeEditorSupport.h"

#include <dsp/DelayLineList.h>
#include <gui/components/widgets/CheckBoxWithLabel.h>
#include <model/PluginChannelConfiguration.h>

#include <map>

using namespace testing_support;
using namespace whole_editor;

namespace
{
using PT = flat::ParameterType;

/** Every tap's position by id. */
std::map<int, double> tapPositions (DelayLineList& list)
{
    struct Collect : DelayLineList::Subscriber
    {
        void onDelayLineUpdated (int id, const DelayLine* line) override
        {
            if (line != nullptr)
                positions[id] = line->getPosition();
        }

        std::map<int, double> positions;
    } collect;

    collect.subscribe (list);
    return collect.positions;
}

/** The id of the one tap that is in the second map and not in the first. */
int newTapId (const std::map<int, double>& before, const std::map<int, double>& after)
{
    for (const auto& [id, position] : after)
        if (before.count (id) == 0)
            return id;

    return -1;
}

void typeText (juce::Component& inWindow, const juce::String& text)
{
    for (const auto c : text)
        pressKeyThroughPeer (inWindow, juce::KeyPress (c, 0, c));
}

juce::Button* findButtonWithText (juce::Component& root, const juce::String& text)
{
    return findShowing<juce::Button> (root, [&text] (juce::Button& b) { return b.getButtonText().equalsIgnoreCase (text); });
}

/** The summed magnitude of every output channel at one sample. */
float outputAt (const juce::AudioBuffer<float>& rendered, int sample)
{
    float sum = 0.0f;

    for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
        sum += std::abs (rendered.getSample (ch, sample));

    return sum;
}

/** An impulse at sample 0 through the processor, rendered in host-sized blocks for the samples given. */
juce::AudioBuffer<float> renderImpulse (MainPluginProcessor& processor, int numSamples)
{
    constexpr int block = 512;
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out (processor.getTotalNumOutputChannels(), numSamples);
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += block)
    {
        buffer.clear();

        if (start == 0)
            for (int ch = 0; ch < processor.getTotalNumInputChannels(); ++ch)
                buffer.setSample (ch, 0, 1.0f);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom (ch, start, buffer, ch, 0, juce::jmin (block, numSamples - start));
    }

    return out;
}
} // namespace

TEST (UserSession, EditsThroughTheWindowSurviveASavedState)
{
    // The host gives stereo to 7.1.4; the user has narrowed the output to 5.1.
    PluginUnderTest plugin (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());
    auto& context = plugin.getContext();
    auto& list = context.getDelayLineList();
    auto& channels = context.getPluginChannelConfiguration();
    ASSERT_TRUE (channels.setPreferredChannelSet (juce::AudioChannelSet::create5point1(), false));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return channels.getRunningChannelConfiguration().output == juce::AudioChannelSet::create5point1(); }));

    auto& editor = plugin.openEditorOnDesktop();
    PeerMouse mouse (editor);

    // The grid's volume row: where taps are made.
    auto* grid = findShowing<GridView> (editor);
    ASSERT_NE (grid, nullptr);
    auto& volumeRow = *grid->getRows().front();
    const auto xAt = [&volumeRow] (double bars) { return static_cast<float> (Timeline::leftMargin + bars * volumeRow.getBarWidth()); };

    {
        // The division: 1/8 triplet in the settings menu's division menu; the tempo our own
        // (120 bpm), not the host's (none here).
        auto* settings = openSettingsMenu (editor, mouse);
        ASSERT_NE (settings, nullptr);

        for (const auto* text : { "1/8", "Triplet" })
        {
            auto* value = findComponentNamed<juce::Component> (*settings, "Subdivision value");
            ASSERT_NE (value, nullptr);

            if (findButtonWithText (*settings, text) == nullptr)
                mouse.click (*value, centreOf (*value));

            auto* entry = findButtonWithText (*settings, text);
            ASSERT_NE (entry, nullptr) << text;
            mouse.click (*entry, centreOf (*entry));
        }

        // A second click on the division value closes the division menu.
        if (settings->getDivisionMenu() != nullptr)
            if (auto* value = findComponentNamed<juce::Component> (*settings, "Subdivision value"))
                mouse.click (*value, centreOf (*value));

        EXPECT_EQ (settings->getDivisionMenu(), nullptr);
        auto* sync = findComponentNamed<CheckBoxWithLabel> (*settings, "Sync to host");
        ASSERT_NE (sync, nullptr);
        mouse.click (sync->button, centreOf (sync->button));
        EXPECT_FALSE (context.isHostSyncEnabled());
        EXPECT_EQ (context.getGridSettings().division, 8);
        EXPECT_EQ (context.getGridSettings().noteType, flat::NoteType::Triplet);
        context.getViewSettings().settingsMenuOpen = false;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return findShowing<MenuView> (editor) == nullptr; }));
    }

    {
        const auto pointOf = [&] (int id) {
            return findShowing<DelayLinePoint> (volumeRow, [id] (DelayLinePoint& p) { return p.getId() == id; });
        };

        // A click on an empty spot of the volume row makes a tap there, on the grid.
        auto before = tapPositions (list);
        mouse.click (volumeRow, { xAt (1.25), 35.0f });
        auto after = tapPositions (list);
        ASSERT_EQ (after.size(), before.size() + 1);
        const auto made = newTapId (before, after);
        EXPECT_DOUBLE_EQ (after[made], 1.25);
        EXPECT_NEAR (list.findDelayLine (made)->getNormalisedValue (PT::Volume), 0.75f, 0.01f);

        // Dragged 7 px past 1.5 bars: snapped back onto the line.
        auto* point = pointOf (made);
        ASSERT_NE (point, nullptr);
        mouse.press (*point, centreOf (*point));
        mouse.dragTo (volumeRow, { xAt (1.4), 60.0f });
        mouse.dragTo (volumeRow, { xAt (1.5) + 7.0f, 70.0f });
        mouse.release (volumeRow, { xAt (1.5) + 7.0f, 70.0f });
        EXPECT_DOUBLE_EQ (list.findDelayLine (made)->getPosition(), 1.5);
        EXPECT_NEAR (list.findDelayLine (made)->getNormalisedValue (PT::Volume), 0.5f, 0.01f);

        // Alt-drag: the tap follows the mouse to 2 bars; the copy made at the press stays where it was.
        before = tapPositions (list);
        point = pointOf (made);
        ASSERT_NE (point, nullptr);
        mouse.press (*point, centreOf (*point), juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
        mouse.dragTo (volumeRow, { xAt (1.8), 70.0f });
        mouse.dragTo (volumeRow, { xAt (2.0) - 5.0f, 70.0f });
        mouse.release (volumeRow, { xAt (2.0) - 5.0f, 70.0f });
        after = tapPositions (list);
        ASSERT_EQ (after.size(), before.size() + 1);
        const auto copy = newTapId (before, after);
        EXPECT_DOUBLE_EQ (after[made], 2.0);
        EXPECT_DOUBLE_EQ (after[copy], 1.5);

        // The dragged tap's menu: its time typed in (750 ms at 120 bpm in 4/4 is 0.375 bar), Return applies and closes.
        point = pointOf (made);
        ASSERT_NE (point, nullptr);
        auto* box = openPointMenu (editor, *point, mouse);
        ASSERT_NE (box, nullptr);
        auto* menu = findComponent<ParameterContextMenu> (*box);
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->getTimeEditor().getText(), "4000.0");
        ASSERT_TRUE (giveKeyboardFocus (menu->getTimeEditor()));
        menu->getTimeEditor().selectAll();
        typeText (editor, "750");
        pressKeyThroughPeer (editor, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return findShowing<juce::CallOutBox> (editor) == nullptr; }));
        EXPECT_DOUBLE_EQ (list.findDelayLine (made)->getPosition(), 0.375);
    }

    {
        // The output widened to 7.1.4 in the channel popup: the top/bottom row appears.
        const auto rowsBefore = grid->getNumVisibleRows();
        auto* popup = openChannelPopup (editor, mouse);
        ASSERT_NE (popup, nullptr);
        auto* output = findComponentNamed<juce::Button> (*popup, "Output configuration");
        ASSERT_NE (output, nullptr);
        mouse.click (*output, centreOf (*output));

        const auto wanted = juce::AudioChannelSet::create7point1point4().getDescription();
        juce::Component* item = nullptr;
        ASSERT_TRUE (pumpMessagesUntil ([&] {
            item = findShowing<PopupMenu::TextItem> (editor, [&wanted] (PopupMenu::TextItem& i) { return i.getText() == wanted; });
            return item != nullptr;
        }));
        mouse.click (*item, centreOf (*item));
        EXPECT_EQ (channels.getRunningChannelConfiguration().output, juce::AudioChannelSet::create7point1point4());

        // The list goes once the message loop has run, as it always has before a user's next click.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return findShowing<PopupMenu::TextItem> (editor) == nullptr; }));

        auto* close = findButtonWithText (*popup, "Close");
        ASSERT_NE (close, nullptr);
        mouse.click (*close, centreOf (*close));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return findShowing<ChannelConfigurationPopup> (editor) == nullptr; }));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return grid->getNumVisibleRows() == rowsBefore + 1; })) << rowsBefore << " rows before, " << grid->getNumVisibleRows() << " after";
    }

    {
        // Clear All: Cancel keeps the taps, Ok removes them all.
        const auto numTaps = list.getNumDelayLines();

        for (const auto* answer : { "Cancel", "Ok" })
        {
            auto* clearAll = findComponentNamed<juce::Button> (editor, "ClearAll");
            ASSERT_NE (clearAll, nullptr);
            mouse.click (*clearAll, centreOf (*clearAll));

            juce::AlertWindow* box = nullptr;
            ASSERT_TRUE (pumpMessagesUntil ([&] {
                box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
                return box != nullptr && box->isShowing();
            }));
            auto* button = findButtonWithText (*box, answer);
            ASSERT_NE (button, nullptr) << answer;
            PeerMouse boxMouse (*box);
            boxMouse.click (*button, centreOf (*button));
            ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

            // The box's answer is delivered by a later message.
            const auto expected = juce::String (answer) == "Ok" ? 0 : numTaps;
            pumpMessagesUntil ([&] { return list.getNumDelayLines() == expected; });
            deliverPostedMessages();
            EXPECT_EQ (list.getNumDelayLines(), expected) << answer;
        }
    }

    // Two taps made again, at half a bar and a whole bar.
    mouse.click (volumeRow, { xAt (0.5), 70.0f });
    mouse.click (volumeRow, { xAt (1.0), 70.0f });

    ASSERT_EQ (list.getNumDelayLines(), 2);
    const auto positions = tapPositions (list);
    const auto editorSize = std::make_pair (editor.getWidth(), editor.getHeight());

    // Saved, and opened in a new instance with a new editor.
    juce::MemoryBlock state;
    plugin.getProcessor().getStateInformation (state);
    plugin.closeEditor();

    PluginUnderTest restored (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());
    auto& restoredContext = restored.getContext();
    restored.getProcessor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return restoredContext.getDelayLineList().getNumDelayLines() == 2; }));

    auto& reopened = restored.openEditorOnDesktop();
    deliverPostedMessages();
    std::vector<double> restoredPositions, savedPositions;

    for (const auto& [id, position] : tapPositions (restoredContext.getDelayLineList()))
        restoredPositions.push_back (position);

    for (const auto& [id, position] : positions)
        savedPositions.push_back (position);

    std::sort (restoredPositions.begin(), restoredPositions.end());
    std::sort (savedPositions.begin(), savedPositions.end());
    EXPECT_EQ (restoredPositions, savedPositions);
    EXPECT_EQ (restoredContext.getGridSettings().division, context.getGridSettings().division);
    EXPECT_EQ (restoredContext.getGridSettings().noteType, context.getGridSettings().noteType);
    EXPECT_EQ (restoredContext.isHostSyncEnabled(), context.isHostSyncEnabled());
    EXPECT_EQ (restoredContext.getPluginChannelConfiguration().getRunningChannelConfiguration().output,
               channels.getRunningChannelConfiguration().output);
    EXPECT_EQ (std::make_pair (reopened.getWidth(), reopened.getHeight()), editorSize);

    // And it sounds: the echo of an impulse comes at half a bar (1000 ms at 120 bpm), not before.
    restored.closeEditor();
    const auto rendered = renderImpulse (restored.getProcessor(), 48000 + 512);
    EXPECT_GT (outputAt (rendered, 0), 0.0f);

    for (int i = 1; i < 48000; ++i)
        ASSERT_EQ (outputAt (rendered, i), 0.0f) << "sound before the first echo at sample " << i;

    EXPECT_GT (outputAt (rendered, 48000), 0.01f);
}
