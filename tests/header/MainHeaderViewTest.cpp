/*
 * Checks the main header against a test context: where its parts sit, and that its controls and
 * the shared state stay in step both ways. The Settings button is tied to the settingsMenuOpen
 * value and the dry/wet knob to the DryWet parameter, so the tests change one side and read the
 * other. Changes may cross over by message, which is why messages are pumped or delivered between
 * a change and its check.
 */
#include <gui/components/header/MainHeaderView.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <support/TestContext.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace testing_support;
using T = flat::ParameterType;

namespace
{
class MainHeaderViewTest : public ::testing::Test
{
protected:
    // A copied juce::Value refers to the same source as the original, so assigning to the returned
    // one changes the shared value that the header sees.
    juce::Value settingsMenuOpen() { return context.getViewSettings().settingsMenuOpen; }

    DefaultLookAndFeelScope scope;
    TestContext context;
};
} // namespace

TEST_F (MainHeaderViewTest, PutsLogoBarSettingsAndDryWetWhereTheyBelongAtAnyWidth)
{
    MainHeaderView header (context);

    struct Case
    {
        int width;
        juce::Rectangle<int> logo, bar, settings, dryWet;
    };

    // The dry/wet section keeps 7 from the right edge: 900 - 7 - 190 = 703. Settings is centred in
    // the gap between the bar, ending at 576, and that section: (703 - 576 - 56) / 2 rounds down
    // to 35, giving 611. At 1400 the same sum gives 576 + 285 = 861.
    for (const auto& c : { Case { 900, { 21, 0, 225, 70 }, { 289, 16, 287, 39 }, { 611, 20, 56, 39 }, { 703, 0, 190, 70 } },
                           Case { 1400, { 21, 0, 225, 70 }, { 289, 16, 287, 39 }, { 861, 20, 56, 39 }, { 1203, 0, 190, 70 } } })
    {
        header.setSize (c.width, 70);
        EXPECT_EQ (header.getLogoButton().getBounds(), c.logo) << c.width;
        EXPECT_EQ (header.getButtonBar().getBounds(), c.bar) << c.width;
        EXPECT_EQ (header.getSettingsButton().getBounds(), c.settings) << c.width;
        EXPECT_EQ (header.getSettingsButtonBounds(), c.settings) << c.width;
        EXPECT_EQ (header.getDryWetSection().getBounds(), c.dryWet) << c.width;
        EXPECT_EQ (header.getDryWetSection().getRight(), c.width - 7) << c.width;
    }

    // Inside the dry/wet section: the caption at 9, the knob in what is left right of it.
    EXPECT_EQ (header.getDryWetSection().getCaption().getBounds(), juce::Rectangle<int> (9, 0, 76, 70));
    EXPECT_EQ (header.getDryWetSection().getKnob().getBounds(), juce::Rectangle<int> (85, 5, 105, 60));

    // The knob starts at 85, beyond a section of 80, so its width has to stop at zero and not go
    // negative.
    header.getDryWetSection().setSize (80, 70);
    EXPECT_EQ (header.getDryWetSection().getKnob().getWidth(), 0);
}

TEST_F (MainHeaderViewTest, SettingsButtonAndTheSettingsMenuValueAreOne)
{
    MainHeaderView header (context);
    header.setSize (900, 70);
    auto& settings = header.getSettingsButton();
    EXPECT_EQ (settings.getName(), "Settings");
    EXPECT_EQ (settings.getTooltip(), "Opens the Settings menu.");

    DesktopWindow window (header);
    PeerMouse mouse (header);
    // Taken while the button is off, as the reference for both image checks below.
    auto* offImage = settings.getCurrentImage();

    mouse.click (settings, settings.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return static_cast<bool> (settingsMenuOpen().getValue()); }));
    EXPECT_TRUE (settings.getToggleState());
    EXPECT_NE (settings.getCurrentImage(), offImage) << "the on image";

    // Something else closes the menu: the button lets go.
    settingsMenuOpen() = false;
    // The button hears of the change by message, so the toggle state can't be read straight after
    // the assignment.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! settings.getToggleState(); }));
    deliverPostedMessages();
    EXPECT_EQ (settings.getCurrentImage(), offImage);

    // A header made while the menu is open (a reopened editor) shows the button pressed.
    settingsMenuOpen() = true;
    MainHeaderView reopened (context);
    EXPECT_TRUE (reopened.getSettingsButton().getToggleState());
}

TEST_F (MainHeaderViewTest, DryWetTakesTypedPercentagesAndNeverStoresAnythingOutOfRange)
{
    MainHeaderView header (context);
    header.setSize (900, 70);
    auto& knob = header.getDryWetSection().getKnob();
    auto& parameter = context.getParameter (T::DryWet);
    auto* textBox = findComponent<juce::Label> (knob);
    ASSERT_NE (textBox, nullptr);

    struct Case
    {
        const char* typed;
        float expected;
    };

    context.setParameterValue (T::DryWet, 50.0f);
    deliverPostedMessages();

    // The cases run in order on one parameter, so a rejected text has to keep the 35 that "+35"
    // left. Too large is not the same as not finite: "1e40" overflows a float but is a finite
    // double and is limited to 100, while "1e999" overflows a double too and is refused. "12.4"
    // lands on the whole step 12.
    for (const auto& c : { Case { "30", 30.0f },
                           Case { "40%", 40.0f },
                           Case { " 45 % ", 45.0f },
                           Case { "+35", 35.0f },
                           Case { "abc", 35.0f },
                           Case { "%", 35.0f },
                           Case { "-inf", 35.0f },
                           Case { "nan", 35.0f },
                           Case { "1e999", 35.0f },
                           Case { "500%", 100.0f },
                           Case { "-20", 0.0f },
                           Case { "1e40", 100.0f },
                           Case { "12.4", 12.0f } })
    {
        textBox->setText (c.typed, juce::sendNotificationSync);
        deliverPostedMessages();
        EXPECT_TRUE (std::isfinite (parameter.getValue())) << c.typed;
        EXPECT_FLOAT_EQ (parameter.getRealValue(), c.expected) << c.typed;
        EXPECT_DOUBLE_EQ (knob.getValue(), c.expected) << c.typed;
        // Holds for refused texts too: after "abc" the box has to read "35%" again.
        EXPECT_EQ (textBox->getText(), juce::String (juce::roundToInt (c.expected)) + "%") << c.typed;
    }

    // "30" and "30%" are the same value.
    textBox->setText ("30", juce::sendNotificationSync);
    const auto plain = parameter.getValue();
    // Moves the value away in between; otherwise an ignored "30%" would pass as well.
    textBox->setText ("77", juce::sendNotificationSync);
    textBox->setText ("30%", juce::sendNotificationSync);
    EXPECT_EQ (parameter.getValue(), plain);
}

TEST_F (MainHeaderViewTest, DryWetKnobFollowsHostAutomation)
{
    MainHeaderView header (context);
    auto& knob = header.getDryWetSection().getKnob();
    EXPECT_EQ (knob.getTooltip().substring (0, 13), "Dry/Wet knob:");
    EXPECT_EQ (knob.getTextValueSuffix(), "%");

    // Sets the value off the message thread, as a host may. The join makes sure that the call is
    // over, and the knob then follows while messages are pumped.
    std::thread host ([this] { context.setParameterValue (T::DryWet, 80.0f); });
    host.join();
    ASSERT_TRUE (pumpMessagesUntil ([&knob] { return knob.getValue() == 80.0; }));
}
