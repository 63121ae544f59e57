/*
 * Drives the logo of a real HeaderView with simulated mouse input to pin down when a long press
 * fires, then checks the header's layout and painting. The fixture hooks a counter to the logo's
 * long press, and isMeasuringPress() tells whether a hold is still being timed. The callback
 * arrives while messages are pumped, so a test has to run the message loop before it reads the
 * counter.
 */
#include <gui/components/header/HeaderView.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <gui/lookandfeel/Palette.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
class LongPressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        header.setSize (900, 70);
        logo.setOnLongPress ([this] { ++longPresses; });
    }

    juce::Point<float> centre() const { return logo.getLocalBounds().getCentre().toFloat(); }

    // Declared before the header, so it is constructed first and destroyed last, and the header
    // lives wholly inside the scope.
    DefaultLookAndFeelScope scope;
    HeaderView header;
    HeaderView::LongPressDrawableButton& logo = header.getLogoButton();
    int longPresses = 0;
};
} // namespace

TEST_F (LongPressTest, HoldingForASecondFiresOnceEvenWhenThePointerLeavesTheLogo)
{
    HeadlessMouse mouse (logo);
    mouse.press (centre());
    EXPECT_TRUE (logo.isMeasuringPress());

    mouse.drag ({ -60.0f, 120.0f });
    mouse.exit ({ -60.0f, 120.0f });

    ASSERT_TRUE (pumpMessagesUntil ([this] { return longPresses > 0; }));
    EXPECT_FALSE (logo.isMeasuringPress()) << "one press fires once";

    mouse.release ({ -60.0f, 120.0f });
    EXPECT_EQ (longPresses, 1);
}

TEST_F (LongPressTest, ReleasingEarlierFiresNothingAndAnyButtonCounts)
{
    HeadlessMouse mouse (logo);
    mouse.press (centre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (logo.isMeasuringPress());

    // Half a second is well short of the hold, so the release has to end the measuring without a
    // callback.
    pumpMessagesFor (500);
    mouse.release (centre());

    EXPECT_FALSE (logo.isMeasuringPress());
    EXPECT_EQ (longPresses, 0);
}

TEST_F (LongPressTest, AClickThroughTheWindowNeitherClicksNorTogglesNorPressesTheLogo)
{
    DesktopWindow window (header);
    PeerMouse mouse (header);
    int clicks = 0;
    logo.onClick = [&clicks] { ++clicks; };
    // With toggling on, a click that slipped through would also show in the toggle state, not just
    // in the counter.
    logo.setClickingTogglesState (true);

    // The real pointer stands on the logo too, as it does for a user: JUCE asks it whether the mouse is over.
    juce::Desktop::setMousePosition (logo.localPointToGlobal (centre()).roundToInt());
    // The guard puts the pointer back even when the ASSERT below returns early, so later tests
    // don't start with it on the logo.
    const juce::ScopeGuard parkPointer { [] { juce::Desktop::setMousePosition ({ 0, 0 }); } };
    mouse.press (logo, centre());
    EXPECT_NE (logo.getState(), juce::Button::buttonDown);
    EXPECT_TRUE (logo.isMeasuringPress());

    // Moving about on the logo while holding it shows no pressed state either.
    mouse.dragTo (logo, centre() + juce::Point<float> (5.0f, 3.0f));
    // Has to hold first: without the pointer over the logo, a missing pressed state would prove
    // nothing.
    ASSERT_TRUE (logo.isMouseOver());
    EXPECT_NE (logo.getState(), juce::Button::buttonDown);
    EXPECT_TRUE (logo.isMeasuringPress());

    mouse.release (logo, centre());
    deliverPostedMessages();

    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (logo.getToggleState());
    EXPECT_FALSE (logo.isMeasuringPress());
    EXPECT_FALSE (logo.hasKeyboardFocus (false)) << "keys would click it";
}

TEST (HeaderViewTest, LaysOutTheLogoAndTheContentAreaAndPaintsTheBottomLine)
{
    DefaultLookAndFeelScope scope;
    HeaderView header;

    struct Case
    {
        int width;
        juce::Rectangle<int> logo, content;
    };

    // The content begins at 267 and takes the rest: 900 - 267 = 633 and 1400 - 267 = 1133. At 100
    // wide the logo is cut to 100 - 21 = 79 and the content is empty at the right edge, not
    // negative in width.
    for (const auto& c : { Case { 900, { 21, 0, 225, 70 }, { 267, 0, 633, 70 } },
                           Case { 1400, { 21, 0, 225, 70 }, { 267, 0, 1133, 70 } },
                           Case { 100, { 21, 0, 79, 70 }, { 100, 0, 0, 70 } } })
    {
        header.setSize (c.width, 70);
        EXPECT_EQ (header.getLogoButton().getBounds(), c.logo) << c.width;
        EXPECT_EQ (header.getContentArea(), c.content) << c.width;
    }

    EXPECT_EQ (header.getLogoButton().getName(), "Kestrelmoors DSP");
    EXPECT_TRUE (header.getLogoButton().getTooltip().isNotEmpty());

    header.setSize (900, 70);
    const auto image = snapshot (header);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 5, 5), Palette::headerBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 5, 69), Palette::headerLine));
    // Row 69 is the last of 70, and row 68 is background again, so the line is one pixel high
    // here.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 890, 68), Palette::headerBackground));
    EXPECT_GT (countPixels (image, { 21, 0, 225, 70 }, [] (juce::Colour c) { return c != Palette::headerBackground && c != Palette::headerLine; }), 500)
        << "the logo is drawn";
}
