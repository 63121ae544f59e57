#include "MenuTestSupport.h"

#include <gui/components/RootView.h>
#include <gui/components/SecretMenu.h>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace menus_test;

namespace
{
/** A header-like child of the root stand-in that holds the logo. */
struct Header : juce::Component
{
    Header()
    {
        addAndMakeVisible (logo);
        logo.setBounds (21, 10, 225, 50);
    }

    juce::Component logo;
};

// Member order matters on destruction, which runs from the last to the first: the list of saves
// goes before the fake dialogs that their callbacks point to, and the look and feel outlives the
// components.
class SecretMenuTest : public ::testing::Test
{
protected:
    SecretMenuTest() { parent.addAndMakeVisible (header); }

    // Searches the tree on every call, so null means the menu has left the parent. Look it up
    // again after each reopening, since the earlier pointer is dead.
    SecretMenu* findMenu() { return findComponent<SecretMenu> (parent); }

    DefaultLookAndFeelScope scope;
    Parent parent;
    Header header;
    FakeDialogs fake;
    kdsp::DiagnosticsFileList saves;
};
} // namespace

TEST_F (SecretMenuTest, ShowsAButtonMenuPointingAtTheLogoInsideTheRoot)
{
    header.setBounds (0, 0, 900, 70);
    // The template argument names the type of ancestor that counts as the root, which lets the
    // plain parent take the place of the editor's root view.
    auto* box = SecretMenu::showInside<Parent> (header.logo, saves, [this] { return fake.makeOptions(); });
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &parent);

    auto* menu = findMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 160, 39));
    // The button spans the full width, with 5 pixels above it and 39 - 5 - 30 = 4 below.
    EXPECT_EQ (menu->getGenerateButton().getBounds(), juce::Rectangle<int> (0, 5, 160, 30));
    EXPECT_EQ (menu->getGenerateButton().getButtonText(), "Generate diagnostics");

    // Next to the logo: the box touches the logo's area without covering its middle.
    const auto logo = parent.getLocalArea (&header.logo, header.logo.getLocalBounds());
    EXPECT_FALSE (box->getBounds().contains (logo.getCentre()));
    // With the header at the origin the logo covers 21, 10, 225 x 50, so its centre is 133, 35 and
    // the box must come within 50 pixels of that.
    EXPECT_LE (box->getBounds().getConstrainedPoint (logo.getCentre()).getDistanceFrom (logo.getCentre()), logo.getHeight());
    saveForReview (snapshot (parent), "menu-secret");

    box->dismiss();
    EXPECT_TRUE (pumpMessagesUntil ([this] { return findMenu() == nullptr; }));
}

TEST_F (SecretMenuTest, WithoutTheRootNothingShows)
{
    juce::Component loose, logo;
    loose.addAndMakeVisible (logo);

    // Neither variant finds its root type above the logo, so both return null and leave nothing
    // modal behind.
    EXPECT_EQ (SecretMenu::showInside<Parent> (logo, saves), nullptr);
    EXPECT_EQ (SecretMenu::show (logo), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (SecretMenuTest, GenerateRunsTheSaveDialogAndClosesTheMenu)
{
    // The parent needs a window of its own, since the mouse events are sent through one.
    DesktopWindow window (parent);
    PeerMouse mouse (parent);
    header.setBounds (0, 0, 900, 70);
    SecretMenu::showInside<Parent> (header.logo, saves, [this] { return fake.makeOptions(); });
    auto* menu = findMenu();
    ASSERT_NE (menu, nullptr);

    // Cancelled: the dialog was asked, the menu is gone, nothing more happens.
    mouse.click (menu->getGenerateButton(), { 80.0f, 15.0f });
    // The chosen file is still empty here, and the fake chooser passes it on, which is how a
    // cancelled dialog answers.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return findMenu() == nullptr && fake.dialogs.size() == 1; }));
    EXPECT_EQ (fake.dialogs[0], "Please select the folder where you want to save the diagnostics file");
    EXPECT_EQ (fake.suggested.getFileName(), "Ormelt Delay diagnostics.zip");
    // A result box that should not appear can't be waited for, so messages run a little longer to
    // give it the chance.
    pumpMessagesFor (50);
    EXPECT_TRUE (fake.boxes.isEmpty());

    // Chosen: the zip is written and the outcome shown.
    fake.chosen = fake.folder.getChildFile ("out.zip");
    SecretMenu::showInside<Parent> (header.logo, saves, [this] { return fake.makeOptions(); });
    ASSERT_NE (findMenu(), nullptr);
    // The point 80, 15 is the middle of the 160 x 30 button.
    mouse.click (findMenu()->getGenerateButton(), { 80.0f, 15.0f });
    // Waits under a longer limit than the other steps, because the zip has to be written before
    // the result box is shown.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return fake.boxes.size() == 1; }, 20000));
    EXPECT_EQ (fake.boxes[0], "Diagnostics saved");
    EXPECT_TRUE (fake.chosen.existsAsFile());
    EXPECT_EQ (findMenu(), nullptr);
    // The fake result box answers with its OK button, which must not reveal the file.
    EXPECT_EQ (fake.reveals, 0);

    // Both saves are let go of once done: the cancelled one and the one whose box was closed.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return saves.getNumSaves() == 0; }));
}

TEST (SecretMenuInTheEditor, ShowOpensTheMenuInTheEditorsRootViewBesideTheAnchor)
{
    DefaultLookAndFeelScope scope;
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto* root = findComponent<RootView> (editor);
    // Any component inside the root view can be the anchor; the settings button shows that the
    // menu is not tied to the logo.
    auto* anchor = findComponentNamed<juce::DrawableButton> (editor, "Settings");
    ASSERT_NE (root, nullptr);
    ASSERT_NE (anchor, nullptr);

    auto* box = SecretMenu::show (*anchor);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), root);
    EXPECT_TRUE (box->isCurrentlyModal());
    ASSERT_NE (findComponent<SecretMenu> (*box), nullptr);
    EXPECT_EQ (findComponent<SecretMenu> (*box)->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 160, 39));

    const auto area = root->getLocalArea (anchor, anchor->getLocalBounds());
    EXPECT_FALSE (box->getBounds().reduced (10).intersects (area));
    EXPECT_LE (box->getBounds().getConstrainedPoint (area.getCentre()).getDistanceFrom (area.getCentre()), area.getHeight());
    // The whole box, margin included, has to fit within the root view.
    EXPECT_TRUE (root->getLocalBounds().contains (box->getBounds()));

    box->dismiss();
    // Dismissing takes effect through the message loop, so the menu is awaited while the editor
    // still exists.
    EXPECT_TRUE (pumpMessagesUntil ([root] { return findComponent<SecretMenu> (*root) == nullptr; }));
}
