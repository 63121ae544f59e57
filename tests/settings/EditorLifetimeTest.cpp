#include "SettingsTestSupport.h"

#include <gui/components/ChannelConfigurationPopup.h>
#include <gui/components/CustomDialogWindow.h>
#include <gui/components/PopupMenu.h>
#include <gui/components/widgets/DisplayButton.h>
#include <gui/components/widgets/TextButton.h>

using namespace testing_support;

// The host closes the editor while the channel popup and one of its lists are open, then
// destroys the processor: both windows go with the editor, and nothing of them is left to
// touch the processor's channel configuration afterwards.
TEST (SettingsInEditor, ClosingTheEditorWithThePopupAndAListOpenLeavesNothingBehind)
{
    juce::Component::SafePointer<juce::Component> popupWindow, listWindow;

    {
        PluginUnderTest plugin;
        auto& editor = plugin.openEditorOnDesktop();
        auto& menu = *findComponent<MenuView> (editor);
        plugin.getContext().getViewSettings().settingsMenuOpen = true;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return menu.isShowing(); }));

        PeerMouse mouse (editor);
        auto& channelButton = *findComponentNamed<TextButton> (menu, "Channel config");
        mouse.click (channelButton, channelButton.getLocalBounds().getCentre().toFloat());
        auto* dialog = findComponent<CustomDialogWindow> (editor);
        ASSERT_NE (dialog, nullptr);
        popupWindow = dialog;

        auto& input = *findComponentNamed<DisplayButton> (*dialog, "Input configuration");
        mouse.click (input, input.getLocalBounds().getCentre().toFloat());
        auto* list = findComponent<PopupMenu::ContentComponent> (editor);
        ASSERT_NE (list, nullptr);
        listWindow = list->getParentComponent();

        plugin.closeEditor();
        EXPECT_EQ (popupWindow, nullptr);
        EXPECT_EQ (listWindow, nullptr);
    }

    deliverPostedMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
