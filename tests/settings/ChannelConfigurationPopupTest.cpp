/*
 * Drives the channel configuration popup and its lists with mouse and key input sent through a
 * window, and checks button texts, list contents, positions, closing and lifetime. The fixture
 * builds a root component first, then the window and mouse that refer to it; a test opens the
 * popup in the root and from there a list by clicking one of the popup's buttons. Both windows are
 * watched through safe pointers, so a null pointer means the component has been deleted. Closing
 * may take several messages, so tests pump the queue before judging it. The last test needs no
 * window and checks the placement arithmetic alone.
 */
#include "SettingsTestSupport.h"

#include <gui/components/ChannelConfigurationPopup.h>
#include <gui/components/CustomDialogWindow.h>
#include <gui/components/PopupMenu.h>
#include <gui/components/widgets/DisplayButton.h>

#include <thread>

using namespace testing_support;

namespace
{
/** Stands in for the editor's root view: a plain component on the desktop that the dialogs open in. */
class ChannelPopupTest : public SettingsTest
{
protected:
    // The root already exists here through its member initialiser. It gets its size before the
    // window and the mouse are built on it.
    ChannelPopupTest()
    {
        root->setSize (900, 549);
        window = std::make_unique<DesktopWindow> (*root);
        mouse = std::make_unique<PeerMouse> (*root);
    }

    // Window and mouse refer to the root, so they go first. Messages posted by the deletions are
    // delivered while the base fixture still exists. A test that has already reset the three
    // pointers can pass through here again, as resetting an empty one does nothing.
    ~ChannelPopupTest() override
    {
        mouse.reset();
        window.reset();
        root.reset();
        deliverPostedMessages();
    }

    /** Opens the popup as the settings menu does: centred in the root, modal. */
    ChannelConfigurationPopup& openPopup()
    {
        auto popup = std::make_unique<ChannelConfigurationPopup> (context.getPluginChannelConfiguration());
        popup->setSize (ChannelConfigurationPopup::defaultWidth, ChannelConfigurationPopup::defaultHeight);
        // Taken before the pointer is moved into the window. Moving a unique_ptr leaves the object
        // where it is, so the reference holds for as long as the popup itself lives.
        auto& result = *popup;
        CustomDialogWindow::Options options;
        options.anchor = root.get();
        options.parent = root.get();
        popupWindow = options.launch (std::move (popup));
        return result;
    }

    // Looks the button up by a fixed name, as its text changes with the configuration. The popup
    // must contain that button, since the result is dereferenced directly.
    DisplayButton& displayButton (ChannelConfigurationPopup& popup, bool input)
    {
        return *findComponentNamed<DisplayButton> (popup, input ? "Input configuration" : "Output configuration");
    }

    /** Clicks the display button and returns the list that opens. */
    PopupMenu::ContentComponent& openList (ChannelConfigurationPopup& popup, bool input)
    {
        auto& button = displayButton (popup, input);
        mouse->click (button, button.getLocalBounds().getCentre().toFloat());
        // Searched from the root and not from the popup, because the list opens beside the popup
        // in the root.
        auto* list = findComponent<PopupMenu::ContentComponent> (*root);

        // GoogleTest's ASSERT macros need a void function, and this one returns a reference; the
        // exception fails the test instead.
        if (list == nullptr)
            throw std::runtime_error ("no list opened");

        listWindow = list->getParentComponent();
        return *list;
    }

    // Keeps the list's child order and skips children that are not text items, so an index in a
    // test counts entries only. The pointers are valid only until the list closes.
    std::vector<PopupMenu::TextItem*> itemsOf (PopupMenu::ContentComponent& list)
    {
        std::vector<PopupMenu::TextItem*> items;

        for (auto* child : list.getChildren())
            if (auto* item = dynamic_cast<PopupMenu::TextItem*> (child))
                items.push_back (item);

        return items;
    }

    // A point near the root's top left corner, away from the centred popup.
    void pressOutside() { mouse->click (*root, { 5.0f, 5.0f }); }

    // Takes the safe pointer by reference so that the wait sees it turn null. A pointer that was
    // never set passes at once, so the window must have been opened before. False means the wait
    // ran out.
    static bool gone (const juce::Component::SafePointer<juce::Component>& c)
    {
        return pumpMessagesUntil ([&c] { return c == nullptr; });
    }

    std::unique_ptr<juce::Component> root = std::make_unique<juce::Component>();
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<PeerMouse> mouse;
    juce::Component::SafePointer<juce::Component> popupWindow, listWindow;
};
} // namespace

TEST_F (ChannelPopupTest, ButtonsNameThePreferredFormatWithAutoCountingTheHostsChannels)
{
    auto& popup = openPopup();
    EXPECT_EQ (displayButton (popup, true).getButtonText(), "Auto (2 ch)");
    EXPECT_EQ (displayButton (popup, false).getButtonText(), "Auto (2 ch)");

    // No messages are pumped before the next checks: a change made on the message thread has to
    // reach the buttons within this call.
    context.getPluginChannelConfiguration().setPreferredChannelConfiguration ({ juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() });
    EXPECT_EQ (displayButton (popup, true).getButtonText(), "Mono");
    EXPECT_EQ (displayButton (popup, false).getButtonText(), "Stereo");

    // Around the panel the window lets the editor show through (X11 has no blending of desktop
    // windows, and JUCE would paint the background opaque black).
    const auto image = snapshot (*root);
    // The root is a plain component that paints nothing itself, so the alpha here comes from what
    // the popup's window draws beside its panel.
    EXPECT_LT (pixelAt (image, 321, 160).getAlpha(), 40);
    saveForReview (image, "channel-popup");
}

TEST_F (ChannelPopupTest, ChoosingAnItemAppliesItClosesTheListAndKeepsThePopup)
{
    // Set before the popup opens: the stereo input limits the input list to Auto, Mono and Stereo,
    // and the 12 output channels show up in the output list further down.
    context.prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());
    auto& popup = openPopup();
    auto& list = openList (popup, true);
    auto items = itemsOf (list);

    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0]->getText(), "Auto (2 ch)");
    EXPECT_EQ (items[1]->getText(), "Mono");
    EXPECT_EQ (items[2]->getText(), "Stereo");

    // 150 x 118 below the 214 x 24 button: 32 px right of its left edge, 13 px above its top.
    const auto button = root->getLocalArea (&displayButton (popup, true), displayButton (popup, true).getLocalBounds());
    EXPECT_EQ (button.getWidth(), 214);
    // Compared in the root's coordinates, as list and button have different parents. The 32 px
    // centre the list across the button: (214 - 150) / 2.
    EXPECT_EQ (root->getLocalArea (&list, list.getLocalBounds()), juce::Rectangle<int> (button.getX() + 32, button.getY() - 13, 150, 118));

    // Hovering fills an item; its text stays white.
    mouse->moveTo (*items[1], { 30.0f, 13.0f });
    // The pixel at (2, 2) lies in the item's corner, clear of its text. Each item is drawn alone,
    // so one that is not hovered stays fully transparent there.
    EXPECT_TRUE (coloursMatch (pixelAt (snapshot (*items[1]), 2, 2), Palette::buttonBackground));
    EXPECT_EQ (pixelAt (snapshot (*items[2]), 2, 2).getAlpha(), 0);
    saveForReview (snapshot (*root), "channel-popup-with-list");

    // The click deletes the list, so the item pointers must not be used after it.
    mouse->click (*items[1], { 30.0f, 13.0f });
    EXPECT_EQ (context.getPluginChannelConfiguration().getPreferredChannelConfiguration().input, juce::AudioChannelSet::mono());
    EXPECT_EQ (displayButton (popup, true).getButtonText(), "Mono");
    EXPECT_TRUE (gone (listWindow));
    EXPECT_NE (popupWindow, nullptr);
    EXPECT_TRUE (popupWindow->isCurrentlyModal());

    // The output list now offers what fits a mono input onto the host's 7.1.4.
    auto outputs = itemsOf (openList (popup, false));
    ASSERT_EQ (outputs.size(), 6u);
    EXPECT_EQ (outputs[0]->getText(), "Auto (12 ch)");
    EXPECT_EQ (outputs[5]->getText(), juce::AudioChannelSet::create7point1point4().getDescription());
}

TEST_F (ChannelPopupTest, PressesOutsideCloseTheListThenThePopupAndEscapeClosesThePopup)
{
    auto& popup = openPopup();
    openList (popup, false);

    // With both open, the first press is used up by the list; the popup has to survive it and
    // closes only on the second.
    pressOutside();
    EXPECT_TRUE (gone (listWindow));
    EXPECT_NE (popupWindow, nullptr);

    pressOutside();
    EXPECT_TRUE (gone (popupWindow));

    openPopup();
    // A key press goes to whatever has the focus, so Escape must wait until the window or a child
    // of it holds it.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return popupWindow != nullptr && popupWindow->hasKeyboardFocus (true); }));
    pressKeyThroughPeer (*root, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (gone (popupWindow));

    auto& again = openPopup();
    // triggerClick only posts the click; the pumping in gone() carries it out.
    findComponentNamed<juce::Button> (again, "Close")->triggerClick();
    EXPECT_TRUE (gone (popupWindow));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (ChannelPopupTest, DeletingTheEditorWithThePopupAndAListOpenDeletesThemAtOnce)
{
    auto& popup = openPopup();
    openList (popup, true);
    ASSERT_NE (popupWindow, nullptr);
    ASSERT_NE (listWindow, nullptr);

    // No messages are pumped between these resets and the checks, so the pointers turn null only
    // if deleting the root deletes both windows directly, not through a later message.
    mouse.reset();
    window.reset();
    root.reset();

    EXPECT_EQ (popupWindow, nullptr);
    EXPECT_EQ (listWindow, nullptr);
    // Messages still queued for the deleted windows must now run without reaching them.
    deliverPostedMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (ChannelPopupTest, AWindowWithAParentNeverGoesOnTheDesktop)
{
    // The fixture's own window may already count, so the test compares against this number and not
    // against zero.
    const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();

    CustomDialogWindow::Options inside;
    inside.anchor = root.get();
    inside.parent = root.get();
    auto content = std::make_unique<juce::Component>();
    content->setSize (100, 50);
    CustomDialogWindow child (inside, std::move (content));
    EXPECT_FALSE (child.isOnDesktop());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows);

    CustomDialogWindow::Options onDesktop;
    content = std::make_unique<juce::Component>();
    content->setSize (100, 50);
    CustomDialogWindow topLevel (onDesktop, std::move (content));
    EXPECT_TRUE (topLevel.isOnDesktop());
}

TEST_F (ChannelPopupTest, ReportsFromAHostThreadReachTheButtonsOnTheMessageThread)
{
    auto& popup = openPopup();
    auto& input = displayButton (popup, true);
    ASSERT_EQ (input.getButtonText(), "Auto (2 ch)");

    // The host narrows its layout on its own thread; whatever reaches the popup there waits for
    // the message thread, and then shows the configuration as it is by then.
    auto& channels = context.getPluginChannelConfiguration();
    // Called through the subscriber interface, the way a report from the configuration arrives.
    PluginChannelConfiguration::Subscriber& subscriber = popup;
    std::thread host ([&] {
        channels.setPluginChannelConfiguration ({ juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() });
        subscriber.onPreferredChannelConfigurationUpdated (channels.getPreferredChannelConfiguration());
    });
    host.join();

    // The host thread has finished but no message has been delivered, so the text must still be
    // the old one. The preferred format stays Auto throughout; only the channel count changes,
    // from 2 to 1.
    EXPECT_EQ (input.getButtonText(), "Auto (2 ch)");
    deliverPostedMessages();
    EXPECT_EQ (input.getButtonText(), "Auto (1 ch)");
}

// Only bounds matter here: nothing is shown or put on the desktop, and the results are in the
// parent's coordinates.
TEST (PlacementTest, WindowsLieAroundTheAnchorAsTheirPlacementSays)
{
    juce::Component parent, anchor;
    parent.setSize (1000, 1000);
    anchor.setBounds (400, 300, 100, 40);
    parent.addChildComponent (anchor);

    // A 60 x 20 window: centred, cx = 420 and cy = 310.
    struct Row
    {
        int placement;
        juce::Point<int> topLeft;
    };

    // Centred x is 400 + (100 - 60) / 2 = 420 and y is 300 + (40 - 20) / 2 = 310. Placements 0 and
    // 2 shift that by 40 px to the left or right. Above, the window ends 20 px over the anchor
    // (260 + 20 = 280); below, it starts 20 px under it (340 + 20 = 360). At the corners it
    // overlaps the anchor's width by 10 px, as in 350 + 60 = 410. The unknown value 42 falls back
    // to the centre, like 1.
    for (const auto& row : { Row { 0, { 380, 310 } },
                             Row { 1, { 420, 310 } },
                             Row { 2, { 460, 310 } },
                             Row { 3, { 490, 260 } },
                             Row { 4, { 420, 260 } },
                             Row { 5, { 350, 260 } },
                             Row { 6, { 350, 360 } },
                             Row { 7, { 420, 360 } },
                             Row { 8, { 490, 360 } },
                             Row { 42, { 420, 310 } } })
    {
        SCOPED_TRACE (row.placement);
        EXPECT_EQ (CustomDialogWindow::getPlacementBounds (&parent, anchor, row.placement, 60, 20), juce::Rectangle<int> (row.topLeft.x, row.topLeft.y, 60, 20));
    }
}
