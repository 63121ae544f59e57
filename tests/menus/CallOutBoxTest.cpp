/*
 * Exercises the call-out box that the menus open: how it is placed and sized around its content,
 * the ways it can close, and how it is painted. Tests launch a box in a parent component, trigger
 * one way of closing, then pump the message loop until the lifetime record reports it closed,
 * since closing happens asynchronously. That record also shows whether the box was gone before its
 * content and how often the content was destroyed. The rule for closing a box in the background is
 * checked separately as a plain function of foreground state and platform.
 */
#include "MenuTestSupport.h"

#include <gui/lookandfeel/Palette.h>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace menus_test;

namespace
{
class CallOutBoxTest : public ::testing::Test
{
protected:
    DefaultLookAndFeelScope scope;
    Parent parent;
    Lifetime lifetime;

    // Call it once the box has been told to close: it runs messages until that has happened. It
    // also requires an empty parent, so other boxes in the same parent have to be dismissed
    // beforehand.
    void expectClosedBoxFirst()
    {
        ASSERT_TRUE (pumpMessagesUntil ([this] { return lifetime.isClosed(); }));
        EXPECT_EQ (lifetime.contentDestructions, 1);
        EXPECT_TRUE (lifetime.boxGoneBeforeContent);
        EXPECT_EQ (parent.getNumChildComponents(), 0);
    }
};

/** Content that closes its own box, as the menus do. */
class SelfClosing : public juce::Component
{
public:
    SelfClosing() { setSize (160, 39); }

    void close()
    {
        // Outside a box the search finds nothing and close() does nothing.
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }
};
} // namespace

TEST_F (CallOutBoxTest, LaunchTakesTheContentOverAndShowsAModalBox32PxLargerInsideTheParent)
{
    auto content = std::make_unique<Probe> (lifetime);
    auto* raw = content.get();

    auto& box = CallOutBoxCallback::launch (std::move (content), { 300, 200, 32, 32 }, &parent);
    // Set by hand because this test calls launch() itself; after launchProbe the other tests find
    // the pointer already filled in.
    lifetime.box = &box;

    EXPECT_EQ (content, nullptr);
    EXPECT_EQ (box.getParentComponent(), &parent);
    EXPECT_TRUE (box.isVisible());
    EXPECT_TRUE (box.isCurrentlyModal());
    // 16 px on each side, which is also where the content's position below comes from.
    EXPECT_EQ (box.getWidth(), raw->getWidth() + 32);
    EXPECT_EQ (box.getHeight(), raw->getHeight() + 32);
    EXPECT_EQ (raw->getParentComponent(), &box);
    EXPECT_EQ (raw->getPosition(), juce::Point<int> (16, 16));
    EXPECT_TRUE (parent.getLocalBounds().contains (box.getBounds()));

    // Pointing at a spot near the parent's corner keeps the box inside the parent.
    Lifetime second;
    auto& cornerBox = launchProbe (second, parent, {}, { 880, 530, 16, 16 });
    // JUCE halves an odd size downwards, so the box may overhang by a pixel; its panel stays well inside.
    EXPECT_TRUE (parent.getLocalBounds().expanded (1).contains (cornerBox.getBounds()));
    // The outer 10 px hold the shadow; the panel starts inside them.
    EXPECT_TRUE (parent.getLocalBounds().contains (cornerBox.getBounds().reduced (10)));

    // Both go before the check, because a corner box still open would count as a child of the
    // parent.
    box.dismiss();
    cornerBox.dismiss();
    expectClosedBoxFirst();
    EXPECT_TRUE (pumpMessagesUntil ([&second] { return second.isClosed(); }));
    EXPECT_TRUE (second.boxGoneBeforeContent);
}

TEST_F (CallOutBoxTest, DismissFromInsideClosesAndDestroysTheBoxBeforeItsContent)
{
    auto content = std::make_unique<SelfClosing>();
    auto* closer = content.get();
    launchProbe (lifetime, parent, std::move (content));

    closer->close();
    expectClosedBoxFirst();
}

TEST_F (CallOutBoxTest, EscapeClosesAndDestroysTheBoxBeforeItsContent)
{
    DesktopWindow window (parent);
    launchProbe (lifetime, parent);

    // Whichever component has the focus, a key for a component the box blocks goes to the box.
    EXPECT_TRUE (pressKeyThroughPeer (parent, juce::KeyPress (juce::KeyPress::escapeKey)));
    expectClosedBoxFirst();
}

TEST_F (CallOutBoxTest, AClickOutsideClosesAndDestroysTheBoxBeforeItsContent)
{
    DesktopWindow window (parent);
    PeerMouse mouse (parent);
    auto& box = launchProbe (lifetime, parent);

    // A click inside the box keeps it.
    mouse.click (box, { 40.0f, 30.0f });
    pumpMessagesFor (50);
    EXPECT_FALSE (lifetime.isClosed());

    mouse.click (parent, { 20.0f, 20.0f });
    expectClosedBoxFirst();
}

TEST_F (CallOutBoxTest, TheBackgroundCheckClosesTheBoxWithinItsIntervalWhenItSaysSo)
{
    bool inBackground = false;
    int checks = 0;
    launchProbe (lifetime, parent, {}, { 300, 200, 32, 32 }, [&] (juce::Component&) {
        ++checks;
        return inBackground;
    });

    // Waiting for a second call shows that the check repeats and that a false answer keeps the
    // box.
    ASSERT_TRUE (pumpMessagesUntil ([&checks] { return checks >= 2; }));
    EXPECT_FALSE (lifetime.isClosed());

    inBackground = true;
    expectClosedBoxFirst();
}

TEST_F (CallOutBoxTest, OffWindowsTheBoxStaysOpenWhateverIsInFront)
{
    if (CallOutBoxCallback::currentPlatform == CallOutBoxCallback::Platform::windows)
        GTEST_SKIP() << "Windows closes boxes of an editor in the background";

    // Headless: no peer at all.
    launchProbe (lifetime, parent);
    // Three intervals give a periodic check time to close the box if one were to.
    pumpMessagesFor (3 * CallOutBoxCallback::checkIntervalMilliseconds);
    EXPECT_FALSE (lifetime.isClosed());
    // Leaving the modal state directly, without dismiss(), has to end in the same destruction
    // order.
    lifetime.box->exitModalState (0);
    expectClosedBoxFirst();

    // In a window whose process is not in front, as an editor embedded in a host's window is.
    juce::Component other;
    other.setSize (100, 100);
    DesktopWindow window (parent);
    DesktopWindow front (other, { 600, 40 });
    other.toFront (true);
    Lifetime inWindow;
    auto& box = launchProbe (inWindow, parent);
    EXPECT_TRUE (CallOutBoxCallback::getForegroundState (box).hasNativeWindow);
    pumpMessagesFor (3 * CallOutBoxCallback::checkIntervalMilliseconds);
    EXPECT_FALSE (inWindow.isClosed());
    EXPECT_FALSE (CallOutBoxCallback::isInBackground (box));
    box.dismiss();
    EXPECT_TRUE (pumpMessagesUntil ([&inWindow] { return inWindow.isClosed(); }));
}

TEST (CallOutBoxRule, WindowsClosesOnlyAWindowedBoxWhoseProcessAndEmbeddingApplicationAreBothBehind)
{
    using P = CallOutBoxCallback::Platform;

    struct Case
    {
        bool processInFront, hasNativeWindow, embeddingInFront;
        bool dismissedOnWindows;
    };

    const Case cases[] = {
        { false, true, false, true }, // another application in front
        { true, true, false, false }, // this process in front
        { false, false, false, false }, // no native window: never
        { false, true, true, false }, // the host embedding the editor is in front
        { true, false, true, false },
    };

    for (const auto& c : cases)
    {
        const CallOutBoxCallback::ForegroundState state { c.processInFront, c.hasNativeWindow, c.embeddingInFront };
        EXPECT_EQ (CallOutBoxCallback::shouldDismiss (state, P::windows), c.dismissedOnWindows);
        // The same state must not close the box on the other platform, and that includes the first
        // case, which does so on Windows.
        EXPECT_FALSE (CallOutBoxCallback::shouldDismiss (state, P::other));
    }

    juce::Component headless;
    EXPECT_FALSE (CallOutBoxCallback::getForegroundState (headless).hasNativeWindow);
    EXPECT_FALSE (CallOutBoxCallback::isInBackground (headless));
}

TEST_F (CallOutBoxTest, ClosingTheEditorWithTheBoxOpenClosesTheBoxAndReleasesItsContent)
{
    auto owner = std::make_unique<Parent>();
    launchProbe (lifetime, *owner);

    // The box is a child of this parent, so it loses its parent while still modal. A modal
    // component left behind would go on blocking input, hence the count at the end.
    owner.reset();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return lifetime.isClosed(); }));
    EXPECT_EQ (lifetime.contentDestructions, 1);
    EXPECT_TRUE (lifetime.boxGoneBeforeContent);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (CallOutBoxTest, PaintsARimmedRoundedPanelWithADropShadowBelowIt)
{
    auto& box = launchProbe (lifetime, parent);
    const auto image = snapshot (box);
    const auto w = box.getWidth();
    const auto h = box.getHeight();
    saveForReview (image, "call-out-box");

    // The panel starts at 10 px and its inner area at 11.5 px, so pixel 10 lies on the rim and
    // pixel 12 is the first one wholly inside.
    EXPECT_TRUE (coloursMatch (pixelAt (image, w / 2, h / 2), Palette::headerBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 10, h / 2), Palette::background));
    EXPECT_TRUE (coloursMatch (pixelAt (image, w / 2, 10), Palette::background));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 12, h / 2), Palette::headerBackground));

    // The shadow falls 2 px down: visible under the panel, not above it; none in the corners of the box.
    EXPECT_GT (pixelAt (image, w / 2, h - 8).getAlpha(), 0);
    // Rows h - 8 and 7 are each the third row outside the panel, below and above, so without the
    // offset their alpha would be about equal.
    EXPECT_GT (pixelAt (image, w / 2, h - 8).getAlpha(), pixelAt (image, w / 2, 7).getAlpha());
    EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0);
    // The rounded corner leaves the panel's corner pixel to the shadow.
    EXPECT_FALSE (coloursMatch (pixelAt (image, 10, 10), Palette::background));

    box.dismiss();
    expectClosedBoxFirst();
}

TEST (ContextMenuPanel, ABoxSmallerThan20PxDrawsPanelsOfZeroSize)
{
    // The panel is the box less 10 px a side, limited to zero: 15 - 20 gives 0, 40 - 20 gives 20.
    // The inner area takes off 11.5 px a side, so 22 - 23 also gives 0.
    EXPECT_EQ (ContextMenu::getPanelArea ({ 0, 0, 15, 40 }), juce::Rectangle<float> (10, 10, 0, 20));
    EXPECT_EQ (ContextMenu::getInnerPanelArea ({ 0, 0, 22, 15 }), juce::Rectangle<float> (11.5f, 11.5f, 0, 0));
    EXPECT_EQ (ContextMenu::getPanelArea ({ 0, 0, 192, 71 }), juce::Rectangle<float> (10, 10, 172, 51));

    DefaultLookAndFeelScope scope;
    juce::Component holder, content;
    holder.setSize (100, 100);
    ContextMenu box (content, { 0, 0, 10, 10 }, &holder);
    box.setBounds (0, 0, 15, 15);
    EXPECT_EQ (countVisiblePixels (snapshot (box), { 0, 0, 15, 15 }), 0);
}
