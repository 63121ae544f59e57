// The settings menu in the whole editor: opened by the header's Settings button, closed by
// presses outside it, its channel popup living in the root view.

#include "SettingsTestSupport.h"

#include <gui/components/ChannelConfigurationPopup.h>
#include <gui/components/CustomDialogWindow.h>
#include <gui/components/PopupMenu.h>
#include <gui/components/RootView.h>
#include <gui/components/widgets/DisplayButton.h>
#include <gui/components/widgets/MenuTextEditor.h>
#include <gui/components/widgets/TextButton.h>

using namespace testing_support;

namespace
{
// The centre in c's own coordinates, to be passed to the mouse together with c.
juce::Point<float> centreOf (juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

// Counts c itself and everything below it, hidden components included, by walking the child tree.
int countTextEditors (juce::Component& c)
{
    auto count = dynamic_cast<juce::TextEditor*> (&c) != nullptr ? 1 : 0;

    for (auto* child : c.getChildren())
        count += countTextEditors (*child);

    return count;
}

// A complete plugin with its editor on the desktop. Tests click through the editor's window and
// wait for the effects, because opening, closing and layout reach the menu through the message
// loop. The button and the menu are looked up once and stay valid while the editor is open.
class SettingsInEditorTest : public ::testing::Test
{
protected:
    SettingsInEditorTest()
        : editor (plugin.openEditorOnDesktop()),
          settingsButton (*findComponentNamed<juce::DrawableButton> (editor, "Settings")),
          menu (*findComponent<MenuView> (editor)),
          mouse (editor)
    {
    }

    // Reads the shared setting, not the menu's visibility, which follows it only once messages are
    // handled.
    bool menuOpen() { return (bool) plugin.getContext().getViewSettings().settingsMenuOpen.getValue(); }

    // Call this with the menu closed: the same click on an open menu closes it. It returns void
    // because ASSERT_TRUE requires that.
    void openMenu()
    {
        mouse.click (settingsButton, centreOf (settingsButton));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return menu.isVisible(); }));
    }

    // The order of these members matters. The editor comes from the plugin, and the button, menu
    // and mouse come from the editor; destruction in reverse lets the mouse go before the window
    // it uses.
    PluginUnderTest plugin { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
    juce::AudioProcessorEditor& editor;
    juce::DrawableButton& settingsButton;
    MenuView& menu;
    PeerMouse mouse;
};
} // namespace

TEST_F (SettingsInEditorTest, TheSettingsButtonOpensTheMenuUnderItAtEveryWidth)
{
    EXPECT_FALSE (menu.isVisible());

    for (const auto width : { 900, 1400 })
    {
        SCOPED_TRACE (width);
        editor.setSize (width, 549);
        // Waits for the menu as well as the editor, because the panel's position is worked out
        // from the menu's own layout.
        ASSERT_TRUE (pumpMessagesUntil ([this, width] { return editor.getWidth() == width && menu.getWidth() == width; }));

        openMenu();
        EXPECT_TRUE (settingsButton.getToggleState());

        // getPanelArea() is in the menu's coordinates, so the button, which has another parent, is
        // converted to them first.
        const auto button = menu.getLocalArea (&settingsButton, settingsButton.getLocalBounds());
        EXPECT_EQ (menu.getPanelArea(), juce::Rectangle<int> (button.getX() - 11, button.getBottom() - 5, 162, 335));
        // The check above is relative and would still pass if button and panel moved together; the
        // fixed numbers pin both, with the button's left edge at 611 and its bottom at 59.
        if (width == 900)
        {
            EXPECT_EQ (menu.getPanelArea(), juce::Rectangle<int> (600, 54, 162, 335));
        }

        saveForReview (snapshot (editor), "editor-settings-menu-" + juce::String (width));

        // The subdivision value opens the division menu beside the panel.
        auto& value = *findComponentNamed<MenuLabel> (menu, "Subdivision value");
        mouse.click (value, centreOf (value));
        ASSERT_NE (menu.getDivisionMenu(), nullptr);
        // Only the position is compared: at 900 px the division panel starts at (600 + 78, 54 +
        // 42) = (678, 96).
        EXPECT_EQ (menu.getDivisionMenu()->getPanelArea().getPosition(), menu.getPanelArea().getPosition() + juce::Point<int> (78, 42));
        saveForReview (snapshot (editor), "editor-division-menu-" + juce::String (width));

        // A press on the Settings button (under the open menu) closes both.
        mouse.click (settingsButton, centreOf (settingsButton));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! menu.isVisible(); }));
        EXPECT_EQ (menu.getDivisionMenu(), nullptr);
        // The press must count once. Had it closed the menu and also toggled the button, the
        // setting would be true again. The next width also relies on starting closed.
        EXPECT_FALSE (menuOpen());
        EXPECT_FALSE (settingsButton.getToggleState());
    }
}

TEST_F (SettingsInEditorTest, EverySettingWorksFromTheOpenMenu)
{
    auto& context = plugin.getContext();
    openMenu();

    // Host sync off, then a typed tempo.
    auto& hostSync = findComponentNamed<CheckBoxWithLabel> (menu, "Sync to host")->button;
    // The tempo field is disabled under host sync, so sync goes off first. One click has to do
    // that, so the plugin must start with it on.
    mouse.click (hostSync, centreOf (hostSync));
    ASSERT_TRUE (pumpMessagesUntil ([&context] { return ! context.isHostSyncEnabled(); }));
    auto& tempo = findComponentNamed<MenuTextEditor> (menu, "Tempo")->editor;
    ASSERT_TRUE (pumpMessagesUntil ([&tempo] { return tempo.isEnabled(); }));
    // Gives the field keyboard focus, which the Return key needs because it arrives through the
    // window and not by a direct call.
    mouse.click (tempo, centreOf (tempo));
    tempo.setText ("128.5", false);
    pressKeyThroughPeer (tempo, juce::KeyPress (juce::KeyPress::returnKey));
    // 128.5 has an exact binary form, so comparing with == holds even after a trip through a
    // float.
    ASSERT_TRUE (pumpMessagesUntil ([&context] { return context.getManualBpm() == 128.5; }));

    // Snap and tooltips.
    const auto snapWas = (bool) context.getViewSettings().snapToGrid.getValue();
    auto& snap = findComponentNamed<CheckBoxWithLabel> (menu, "Snap to grid")->button;
    mouse.click (snap, centreOf (snap));
    // Compared with the earlier value, so the test does not depend on the default of this setting.
    EXPECT_NE ((bool) context.getViewSettings().snapToGrid.getValue(), snapWas);
    auto& tooltips = findComponentNamed<CheckBoxWithLabel> (menu, "Tooltips")->button;
    mouse.click (tooltips, centreOf (tooltips));
    ASSERT_TRUE (pumpMessagesUntil ([&context] { return context.isTooltipsEnabled(); }));

    // The division menu: 1/16 triplet.
    auto& value = *findComponentNamed<MenuLabel> (menu, "Subdivision value");
    mouse.click (value, centreOf (value));
    ASSERT_NE (menu.getDivisionMenu(), nullptr);
    // Buttons are picked by position, so a new order breaks this test: index 4 must mean division
    // 16, and index 2 of the note types must mean triplet.
    auto* sixteenth = menu.getDivisionMenu()->getDivisionButtons()[4];
    mouse.click (*sixteenth, centreOf (*sixteenth));
    // Asks for the division menu again after the first choice, so choosing a division must leave
    // it open.
    auto* triplet = menu.getDivisionMenu()->getNoteTypeButtons()[2];
    mouse.click (*triplet, centreOf (*triplet));
    ASSERT_TRUE (pumpMessagesUntil ([&context] { return context.getGridSettings().noteType == flat::NoteType::Triplet; }));
    // The division was clicked before the note type, so it needs no wait of its own once the
    // triplet has arrived. The label does, as it follows the context later.
    EXPECT_EQ (context.getGridSettings().division, 16);
    ASSERT_TRUE (pumpMessagesUntil ([&value] { return value.label.getText() == "1/16t"; }));

    // All of that while the menu stayed open.
    EXPECT_TRUE (menuOpen());
    EXPECT_TRUE (menu.isVisible());
}

// Every text editor keeps a global mouse listener, and while one is set the desktop asks the
// window system for the pointer ten times a second: the closed menu holds none.
TEST_F (SettingsInEditorTest, TheClosedMenuHoldsNoTextFieldAndEachOpeningShowsTheCurrentTempo)
{
    auto& context = plugin.getContext();
    context.setHostSyncEnabled (false);
    context.setBpm (97.0, false);
    ASSERT_TRUE (deliverPostedMessages (3));
    EXPECT_EQ (countTextEditors (editor), 0);

    openMenu();
    // The tempo and the version field, both made on opening.
    ASSERT_EQ (countTextEditors (editor), 2);
    // A pointer, not a reference, because closing the menu destroys the field. It has to be looked
    // up again after every opening.
    auto* tempo = &findComponentNamed<MenuTextEditor> (menu, "Tempo")->editor;
    EXPECT_EQ (tempo->getText(), "97.0");
    EXPECT_TRUE (tempo->isEnabled());
    EXPECT_EQ (findComponentNamed<juce::TextEditor> (menu, "Version")->getText(), MenuView::getVersionText());
    // The field is added anew each time, and its index among the children decides its place in the
    // stacking and default focus order, so it must return to the slot right after the BPM label.
    EXPECT_EQ (menu.getIndexOfChildComponent (tempo->getParentComponent()), menu.getIndexOfChildComponent (findComponentNamed<juce::Label> (menu, "BPM")) + 1);

    // A tempo typed but not applied goes with the menu; one set while it is closed shows on opening.
    tempo->setText ("150", false);
    mouse.click (settingsButton, centreOf (settingsButton));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! menu.isVisible(); }));
    EXPECT_EQ (countTextEditors (editor), 0);
    // The text was never confirmed with Return, so closing must discard the 150 and leave the
    // stored tempo alone.
    EXPECT_EQ (context.getManualBpm(), 97.0);

    context.setBpm (104.5, false);
    ASSERT_TRUE (deliverPostedMessages (3));
    openMenu();
    tempo = &findComponentNamed<MenuTextEditor> (menu, "Tempo")->editor;
    EXPECT_EQ (tempo->getText(), "104.5");
    // The wrapper around the field is a child of the menu, so the panel's position is added to its
    // place within the panel: for a panel at (600, 54) that gives (695, 111).
    EXPECT_EQ (tempo->getParentComponent()->getBounds(), juce::Rectangle<int> (95, 57, 47, 22) + menu.getPanelArea().getPosition());

    // Under host sync the field reopens read-only.
    mouse.click (settingsButton, centreOf (settingsButton));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! menu.isVisible(); }));
    context.setHostSyncEnabled (true);
    ASSERT_TRUE (deliverPostedMessages (3));
    openMenu();
    tempo = &findComponentNamed<MenuTextEditor> (menu, "Tempo")->editor;
    EXPECT_FALSE (tempo->isEnabled());
    EXPECT_TRUE (tempo->isReadOnly());
}

TEST_F (SettingsInEditorTest, ChannelConfigOpensThePopupInTheRootViewAndItsListAppliesAFormat)
{
    openMenu();
    auto& channelButton = *findComponentNamed<TextButton> (menu, "Channel config");
    mouse.click (channelButton, centreOf (channelButton));

    // Looked up straight after the click without pumping messages: the dialog opens within the
    // click, while the menu's closing is waited for further down.
    auto* dialog = findComponent<CustomDialogWindow> (editor);
    ASSERT_NE (dialog, nullptr);
    auto* root = findComponent<RootView> (editor);
    EXPECT_EQ (dialog->getParentComponent(), root);
    auto* popup = dynamic_cast<ChannelConfigurationPopup*> (dialog->getContentComponent());
    ASSERT_NE (popup, nullptr);
    // Measures the popup itself in the editor's coordinates, not the dialog window that holds it.
    EXPECT_EQ (editor.getLocalArea (popup, popup->getLocalBounds()), juce::Rectangle<int> (320, 159, 260, 230));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! menu.isVisible(); }));
    EXPECT_FALSE (settingsButton.getToggleState());
    saveForReview (snapshot (editor), "editor-channel-popup");

    auto& input = *findComponentNamed<DisplayButton> (*popup, "Input configuration");
    // The 2 comes from the stereo input the fixture's plugin was given.
    EXPECT_EQ (input.getButtonText(), "Auto (2 ch)");
    mouse.click (input, centreOf (input));
    auto* list = findComponent<PopupMenu::ContentComponent> (editor);
    ASSERT_NE (list, nullptr);
    // The list's content sits in a window component of its own, and that one must be a child of
    // the root view, so it goes when the editor does.
    EXPECT_EQ (list->getParentComponent()->getParentComponent(), root);

    auto* mono = findComponent<PopupMenu::TextItem> (*list, [] (PopupMenu::TextItem& item) { return item.getText() == "Mono"; });
    ASSERT_NE (mono, nullptr);
    // Choosing an item destroys the list's window. A safe pointer turns null then, where a plain
    // one would dangle.
    const juce::Component::SafePointer<juce::Component> listWindow (list->getParentComponent());
    mouse.click (*mono, centreOf (*mono));
    EXPECT_TRUE (pumpMessagesUntil ([&listWindow] { return listWindow == nullptr; }));
    // Only the list closes on a choice. The dialog stays modal, and the reference to its input
    // button remains usable below.
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (plugin.getContext().getPluginChannelConfiguration().getPreferredChannelConfiguration().input, juce::AudioChannelSet::mono());
    ASSERT_TRUE (pumpMessagesUntil ([&input] { return input.getButtonText() == "Mono"; }));
    saveForReview (snapshot (editor), "editor-channel-popup-mono");

    // Watches the dialog through its own deletion, as with the list above.
    const juce::Component::SafePointer<juce::Component> safeDialog (dialog);
    pressKeyThroughPeer (*popup, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([&safeDialog] { return safeDialog == nullptr; }));
}
