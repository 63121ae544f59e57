/*
 * Holds the mouse down on the header's logo until the secret menu opens, checks that the box is a
 * modal child of the root view placed beside the logo, then clicks the generate button. The menu's
 * options are swapped for fakes before that click, so the save dialog is only recorded and no
 * native chooser opens.
 */
#include "MenuTestSupport.h"

#include <gui/components/RootView.h>
#include <gui/components/SecretMenu.h>
#include <gui/components/header/HeaderView.h>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace menus_test;

TEST (LogoMenuInTheEditor, HoldingTheLogoOpensTheMenuBesideItInTheRootAndGenerateRunsTheChooser)
{
    DefaultLookAndFeelScope scope;
    PluginUnderTest plugin;
    auto& editor = plugin.openEditorOnDesktop();
    auto* root = findComponent<RootView> (editor);
    auto* logo = findComponentNamed<HeaderView::LongPressDrawableButton> (editor, "Kestrelmoors DSP");
    ASSERT_NE (root, nullptr);
    ASSERT_NE (logo, nullptr);
    const auto findMenu = [&editor] { return findComponent<SecretMenu> (editor); };

    PeerMouse mouse (editor);
    const auto centre = logo->getLocalBounds().getCentre().toFloat();
    // The button stays down while messages are pumped, because it is the hold that opens the menu.
    // Releasing before the menu is found would make this an ordinary click.
    mouse.press (*logo, centre);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenu() != nullptr; }));
    mouse.release (*logo, centre);

    auto* box = findMenu()->findParentComponentOfClass<ContextMenu>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), root);
    EXPECT_TRUE (box->isCurrentlyModal());
    const auto logoArea = root->getLocalArea (logo, logo->getLocalBounds());
    EXPECT_FALSE (box->getBounds().reduced (10).intersects (logoArea));
    // The logo's own height is the allowance: the nearest edge of the box may be no further than
    // that from the logo's centre.
    EXPECT_LE (box->getBounds().getConstrainedPoint (logoArea.getCentre()).getDistanceFrom (logoArea.getCentre()), logoArea.getHeight());
    saveForReview (snapshot (editor), "menu-secret-editor");

    FakeDialogs fake;
    findMenu()->setOptionsFactory ([&fake] { return fake.makeOptions(); });
    auto& button = findMenu()->getGenerateButton();
    mouse.click (button, button.getLocalBounds().getCentre().toFloat());
    // Both conditions are awaited together, so the test does not depend on whether the menu closes
    // before or after the dialog is asked for.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenu() == nullptr && fake.dialogs.size() == 1; }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
