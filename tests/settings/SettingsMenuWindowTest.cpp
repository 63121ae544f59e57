/*
 * Tests the settings menu inside MainViewStandIn, which supplies the button, the shared open
 * setting and the place where dialogs appear. Tests about presses put it in a desktop window and
 * click through that window, while tests about layout only need its size and its snapshot. Opening
 * and closing go through the shared setting, whose listeners are called from the message loop, so
 * the tests wait for the menu's visibility. The division menu is checked directly after a click,
 * as it comes and goes within it.
 */
#include "SettingsTestSupport.h"

#include <gui/components/ChannelConfigurationPopup.h>
#include <gui/components/CustomDialogWindow.h>
#include <gui/components/widgets/TextButton.h>

using namespace testing_support;

namespace
{
class SettingsMenuWindowTest : public SettingsTest
{
protected:
    // Sets the shared value instead of clicking, so it also works for a view without a window.
    // juce::Value tells its listeners asynchronously, hence the wait.
    void openMenu (MainViewStandIn& main)
    {
        context.getViewSettings().settingsMenuOpen = true;
        ASSERT_TRUE (pumpMessagesUntil ([&main] { return main.menu.isVisible(); }));
    }

    // The setting itself, which can already be false while the menu is still visible.
    bool menuOpen() { return (bool) context.getViewSettings().settingsMenuOpen.getValue(); }
};

juce::Point<float> centreOf (juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}
} // namespace

TEST_F (SettingsMenuWindowTest, PressesOpenAndCloseTheDivisionMenuAndTheSettingsMenu)
{
    MainViewStandIn main (context);
    DesktopWindow window (main);
    PeerMouse mouse (main);
    auto& menu = main.menu;
    // Looked up while the menu is still hidden and used across its openings, so this label has to
    // survive closing.
    auto& value = *findComponentNamed<MenuLabel> (menu, "Subdivision value");

    // The Settings button opens the menu.
    mouse.click (main.settingsButton, centreOf (main.settingsButton));
    ASSERT_TRUE (pumpMessagesUntil ([&menu] { return menu.isVisible(); }));

    // The subdivision value opens the division menu; a second click on it closes it.
    mouse.click (value, centreOf (value));
    ASSERT_NE (menu.getDivisionMenu(), nullptr);
    EXPECT_TRUE (menu.getDivisionMenu()->isShowing());
    mouse.click (value, centreOf (value));
    EXPECT_EQ (menu.getDivisionMenu(), nullptr);

    // A press inside the division panel keeps it; one in the settings panel outside it closes
    // only the division menu.
    mouse.click (value, centreOf (value));
    ASSERT_NE (menu.getDivisionMenu(), nullptr);
    const auto divisionPanel = menu.getDivisionMenu()->getPanelArea();
    // This point is right of the settings panel as well: the division panel starts at 678, so the
    // press lands at 778, past the settings panel's end at 762. Only the division panel can claim
    // it.
    mouse.click (menu, divisionPanel.getTopLeft().toFloat() + juce::Point<float> (100.0f, 5.0f));
    EXPECT_NE (menu.getDivisionMenu(), nullptr);

    const auto settingsPanel = menu.getPanelArea();
    // Guards the next press: 5 px in from the settings panel's bottom-left corner is (605, 384),
    // left of the division panel.
    ASSERT_FALSE (divisionPanel.contains (settingsPanel.getBottomLeft() + juce::Point<int> (5, -5)));
    mouse.click (menu, (settingsPanel.getBottomLeft() + juce::Point<int> (5, -5)).toFloat());
    EXPECT_EQ (menu.getDivisionMenu(), nullptr);
    // A wrongly closed menu would hide only after messages are handled, so they are delivered
    // before checking that it is still open.
    deliverPostedMessages();
    EXPECT_TRUE (menuOpen());
    EXPECT_TRUE (menu.isVisible());

    // Outside both panels: both close and the Settings button turns off.
    mouse.click (value, centreOf (value));
    ASSERT_NE (menu.getDivisionMenu(), nullptr);
    // Left of the settings panel, which starts at 600, and below its bottom edge at 389.
    mouse.click (main, { 100.0f, 400.0f });
    EXPECT_EQ (menu.getDivisionMenu(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&menu] { return ! menu.isVisible(); }));
    EXPECT_FALSE (menuOpen());
    EXPECT_FALSE (main.settingsButton.getToggleState());

    // Closed, the menu ignores presses: the Settings button opens it again, and a press on it
    // while the menu is open (the menu covers it) closes it.
    mouse.click (main.settingsButton, centreOf (main.settingsButton));
    ASSERT_TRUE (pumpMessagesUntil ([&menu] { return menu.isVisible(); }));
    EXPECT_TRUE (main.settingsButton.getToggleState());
    mouse.click (main.settingsButton, centreOf (main.settingsButton));
    ASSERT_TRUE (pumpMessagesUntil ([&menu] { return ! menu.isVisible(); }));
    EXPECT_FALSE (main.settingsButton.getToggleState());
}

TEST_F (SettingsMenuWindowTest, PanelsOpenUnderTheSettingsButtonAtAnyWidthAndStayInside)
{
    for (const auto width : { 900, 1400 })
    {
        SCOPED_TRACE (width);
        MainViewStandIn main (context, width, 549);
        openMenu (main);
        auto& menu = main.menu;
        const auto button = main.settingsButton.getBounds();

        // The offsets of the 900 px layout, kept at every width.
        EXPECT_EQ (menu.getPanelArea(), juce::Rectangle<int> (button.getX() - 11, button.getBottom() - 5, 162, 335));
        if (width == 900)
        {
            EXPECT_EQ (menu.getPanelArea(), juce::Rectangle<int> (600, 54, 162, 335));
        }

        const auto image = snapshot (menu);
        const auto panel = menu.getPanelArea();
        // Asks for more than nine tenths of the panel, 48843 of 54270 pixels, so a few may stay
        // transparent.
        EXPECT_GT (countVisiblePixels (image, panel), panel.getWidth() * panel.getHeight() * 9 / 10);
        // The menu covers the whole view, but below its panel and to the left of it nothing may be
        // painted.
        EXPECT_EQ (countVisiblePixels (image, { 0, panel.getBottom(), width, 549 - panel.getBottom() }), 0);
        EXPECT_EQ (countVisiblePixels (image, { 0, 0, panel.getX(), 549 }), 0);
        saveForReview (snapshot (main), "settings-menu-" + juce::String (width));

        // Calls the handler directly, as this view is in no window that could deliver a click.
        findComponentNamed<MenuLabel> (menu, "Subdivision value")->onClick();
        ASSERT_NE (menu.getDivisionMenu(), nullptr);
        // As wide as the settings panel but one pixel taller; at 900 px it is (678, 96, 162, 336).
        EXPECT_EQ (menu.getDivisionMenu()->getPanelArea(), panel.translated (78, 42).withHeight (336));
        saveForReview (snapshot (main), "division-menu-" + juce::String (width));
    }

    // A button near the right edge: both panels stay inside the view.
    MainViewStandIn main (context);
    // Overrides the anchor set by the layout. Unshifted, the settings panel would run from 869 to
    // 1031, so it has to move left to 738. The division panel would then still end at 978 and
    // needs its own shift.
    main.menu.setAnchor ({ 880, 20, 56, 39 });
    findComponentNamed<MenuLabel> (main.menu, "Subdivision value")->onClick();
    EXPECT_EQ (main.menu.getPanelArea().getRight(), 900);
    EXPECT_EQ (main.menu.getDivisionMenu()->getPanelArea().getRight(), 900);
}

TEST_F (SettingsMenuWindowTest, ChannelConfigOpensThePopupCentredInTheEditorAndClosesTheMenu)
{
    MainViewStandIn main (context);
    DesktopWindow window (main);
    PeerMouse mouse (main);
    openMenu (main);

    auto& button = *findComponentNamed<TextButton> (main.menu, "Channel config");
    mouse.click (button, centreOf (button));

    auto* dialog = findComponent<CustomDialogWindow> (main);
    ASSERT_NE (dialog, nullptr);
    auto* popup = dynamic_cast<ChannelConfigurationPopup*> (dialog->getContentComponent());
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &main);
    // Centred in 900 x 549: (900 - 260) / 2 = 320 and (549 - 230) / 2 = 159, rounded down.
    EXPECT_EQ (main.getLocalArea (popup, popup->getLocalBounds()), juce::Rectangle<int> (320, 159, 260, 230));
    EXPECT_TRUE (dialog->isCurrentlyModal());
    ASSERT_TRUE (pumpMessagesUntil ([&main] { return ! main.menu.isVisible(); }));
    EXPECT_FALSE (main.settingsButton.getToggleState());

    // Becomes null when Escape has led to the dialog's deletion, which happens later in the
    // message loop.
    const juce::Component::SafePointer<juce::Component> safeDialog (dialog);
    pressKeyThroughPeer (main, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([&safeDialog] { return safeDialog == nullptr; }));
}

TEST_F (SettingsMenuWindowTest, WithoutAnEditorAroundItChannelConfigOnlyClosesTheMenu)
{
    // Has no parent at all, so there is no component to hold the dialog. The click must then still
    // clear the setting and leave nothing modal.
    MenuView menu (context);
    context.getViewSettings().settingsMenuOpen = true;
    findComponentNamed<TextButton> (menu, "Channel config")->triggerClick();
    deliverPostedMessages();

    EXPECT_FALSE ((bool) context.getViewSettings().settingsMenuOpen.getValue());
    // This count covers the whole process, so a dialog left open by an earlier test would show up
    // here too.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (SettingsMenuWindowTest, PressesInAnotherWindowCloseTheMenuUnlessTheyLieOverItsPanel)
{
    MainViewStandIn main (context);
    DesktopWindow window (main, { 40, 40 });
    openMenu (main);
    // In screen coordinates, the only ones the two windows share.
    const auto panel = main.menu.getScreenBounds().getPosition() + main.menu.getPanelArea().getPosition();

    // Another instance's editor, say, whose top-left corner lies over the settings panel.
    juce::Component other;
    other.setSize (300, 100);
    DesktopWindow otherWindow (other, panel + juce::Point<int> (20, 20));
    // The presses below depend on this exact placement, and the window system has the last word on
    // where a window goes.
    ASSERT_EQ (other.getScreenPosition(), panel + juce::Point<int> (20, 20));
    PeerMouse mouse (other);

    // Lands at (30, 30) within the 162 x 335 panel, so it counts as a press on the panel although
    // another window receives it.
    mouse.click (other, { 10.0f, 10.0f });
    deliverPostedMessages();
    EXPECT_TRUE (menuOpen());

    // Lands at (310, 110) from the panel's corner, beyond its width of 162, and so closes the
    // menu.
    mouse.click (other, { 290.0f, 90.0f });
    ASSERT_TRUE (pumpMessagesUntil ([&main] { return ! main.menu.isVisible(); }));
    EXPECT_FALSE (menuOpen());
}
