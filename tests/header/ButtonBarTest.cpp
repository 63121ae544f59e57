/*
 * Drives a ButtonBar on a context that holds four taps, covering the layout of its buttons, the
 * link between feature buttons and their boolean parameters, and what each answer to the Clear All
 * box does to the taps. The fixture finds buttons by name. A test then clicks, pumps the message
 * loop until a condition holds, and reads the outcome from the context's parameters or its delay
 * line list. The pumping matters because clicks and box answers are delivered as posted messages,
 * and several tests depend on what happens between posting and delivery.
 */
#include <dsp/DelayLineList.h>
#include <gui/components/header/ButtonBar.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <support/TestContext.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;
using T = flat::ParameterType;

namespace
{
class ButtonBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // At the preferred width every button gets its full size, so clicks and snapshots work on
        // whole buttons.
        bar.setSize (bar.getPreferredWidth(), 39);

        // Four taps let the Clear All tests tell an untouched list (4) from an emptied one (0).
        for (const auto position : { 0.25, 0.5, 0.75, 1.0 })
            context.getDelayLineList().addDelayLineAtPosition (position);
    }

    juce::DrawableButton& button (const juce::String& name)
    {
        // Throws on a missing button, since a method that returns a reference cannot use
        // ASSERT_NE. The exception fails the running test.
        auto* b = findComponentNamed<juce::DrawableButton> (bar, name);

        if (b == nullptr)
            throw std::runtime_error ("no button " + name.toStdString());

        return *b;
    }

    int numTaps() { return context.getDelayLineList().getNumDelayLines(); }

    /** Clicks Clear All and waits for its box to show. */
    juce::AlertWindow& askToClearAll()
    {
        // A new box may take the address of the one it replaces: watch the old one go instead.
        juce::Component::SafePointer<juce::AlertWindow> previous (bar.getConfirmation());
        // triggerClick only posts the click, so no box exists until the loop below pumps it.
        button ("ClearAll").triggerClick();

        // With no earlier box, previous is null from the start. With one, the wait also lasts
        // until that box is deleted.
        if (! pumpMessagesUntil ([&] { return previous == nullptr && bar.getConfirmation() != nullptr && bar.getConfirmation()->isShowing(); }))
            throw std::runtime_error ("no confirmation box showed");

        return *bar.getConfirmation();
    }

    static juce::Button& boxButton (juce::AlertWindow& box, const juce::String& text)
    {
        auto* b = findComponent<juce::Button> (box, [&text] (juce::Button& candidate) { return candidate.getButtonText() == text; });

        if (b == nullptr)
            throw std::runtime_error ("no box button " + text.toStdString());

        return *b;
    }

    static int numBoxesOnDesktop()
    {
        int n = 0;

        // Looks at the desktop rather than at the bar, so a box the bar has let go of but not
        // deleted is still counted.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++n;

        return n;
    }

    // Declaration order matters: members are destroyed in reverse, so the bar goes before the
    // context it refers to, and the look and feel scope outlasts both.
    DefaultLookAndFeelScope scope;
    TestContext context;
    ButtonBar bar { context };
};
} // namespace

TEST_F (ButtonBarTest, LaysOutFiveButtonsOverlappingAndShrinksTheLastOnesInANarrowBar)
{
    EXPECT_EQ (bar.getPreferredWidth(), 287);

    struct Case
    {
        int width, height;
        std::array<juce::Rectangle<int>, 5> bounds;
    };

    // Left to right, in the order of the bounds in each case below.
    const std::array<juce::String, 5> names { "Volume", "Pan", "HiLowPass", "Pitch", "ClearAll" };

    // The first four buttons start 54 px apart but are 56 wide, so neighbours overlap by 2. Height
    // has no influence, as the 20 px case shows. At width 200, Pitch keeps its start at 167 and is
    // cut to 200 - 167 = 33, while ClearAll, which would start at 230, is held at the right edge
    // with no width.
    for (const auto& c : { Case { 287, 39, { { { 5, 5, 56, 37 }, { 59, 5, 56, 37 }, { 113, 5, 56, 37 }, { 167, 5, 56, 37 }, { 230, 5, 56, 37 } } } },
                           Case { 287, 20, { { { 5, 5, 56, 37 }, { 59, 5, 56, 37 }, { 113, 5, 56, 37 }, { 167, 5, 56, 37 }, { 230, 5, 56, 37 } } } },
                           Case { 200, 39, { { { 5, 5, 56, 37 }, { 59, 5, 56, 37 }, { 113, 5, 56, 37 }, { 167, 5, 33, 37 }, { 200, 5, 0, 37 } } } } })
    {
        bar.setSize (c.width, c.height);

        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ (button (names[i]).getBounds(), c.bounds[i]) << names[i] << " in " << c.width << " x " << c.height;
    }
}

TEST_F (ButtonBarTest, FeatureButtonsAndTheirParametersFollowEachOtherBothWays)
{
    struct Case
    {
        const char* name;
        T type;
    };

    for (const auto& c : { Case { "Volume", T::VolumeEnabled }, Case { "Pan", T::PanEnabled }, Case { "HiLowPass", T::HiPassLowPassEnabled }, Case { "Pitch", T::PitchEnabled } })
    {
        auto& b = button (c.name);
        auto& parameter = context.getParameter (c.type);
        EXPECT_EQ (b.getToggleState(), parameter.getBoolValue()) << c.name;

        // Comparing with the value before the click makes the check work whichever way the
        // parameter starts.
        const auto before = parameter.getBoolValue();
        b.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return parameter.getBoolValue() != before; })) << c.name;
        EXPECT_EQ (b.getToggleState(), ! before) << c.name;
    }
}

TEST_F (ButtonBarTest, HostAutomationOfPitchEnabledSwitchesThePitchImage)
{
    auto& pitch = button ("Pitch");
    auto& parameter = context.getParameter (T::PitchEnabled);
    // Both must start off: if the parameter were already on, the wait below could end without any
    // change having been made.
    ASSERT_FALSE (parameter.getBoolValue());
    ASSERT_FALSE (pitch.getToggleState());

    auto* offImage = pitch.getCurrentImage();
    const auto off = snapshot (pitch);

    // Sets the value off the message thread, as a host may. The join makes sure it is set before
    // pumping starts.
    std::thread host ([&parameter] { parameter.setValueNotifyingHost (1.0f); });
    host.join();

    ASSERT_TRUE (pumpMessagesUntil ([&pitch] { return pitch.getToggleState(); }));
    EXPECT_NE (pitch.getCurrentImage(), offImage);
    EXPECT_EQ (pitch.getCurrentImage(), pitch.getDownImage()) << "the on image: the one shown while pressed";

    const auto on = snapshot (pitch);
    EXPECT_GT (countPixels (on, on.getBounds(), [&] (juce::Colour) { return true; }), 0);
    int changed = 0;

    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            changed += on.getPixelAt (x, y) != off.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, 100) << "the button looks different";
}

TEST_F (ButtonBarTest, ClearAllRemovesTheTapsOnlyOnOk)
{
    enum class Answer
    {
        ok,
        cancel,
        escape,
        closeWindow
    };

    struct Case
    {
        Answer answer;
        int tapsAfter;
    };

    // Ok comes last because it empties the list, and the three other answers need the four taps
    // still there.
    for (const auto& c : { Case { Answer::cancel, 4 }, Case { Answer::escape, 4 }, Case { Answer::closeWindow, 4 }, Case { Answer::ok, 0 } })
    {
        auto& box = askToClearAll();
        EXPECT_EQ (box.getName(), "Please confirm");
        EXPECT_EQ (numBoxesOnDesktop(), 1);

        switch (c.answer)
        {
            case Answer::ok:
            case Answer::cancel:
            {
                auto& b = boxButton (box, c.answer == Answer::ok ? "Ok" : "Cancel");
                PeerMouse mouse (box);
                mouse.click (b, b.getLocalBounds().getCentre().toFloat());
                break;
            }
            case Answer::escape:
                EXPECT_TRUE (pressKeyThroughPeer (box, juce::KeyPress (juce::KeyPress::escapeKey)));
                break;
            case Answer::closeWindow:
                ASSERT_NE (box.getPeer(), nullptr);
                // The call a native window makes when its user closes it, so this answer uses no
                // button or key.
                box.getPeer()->handleUserClosingWindow();
                break;
        }

        ASSERT_TRUE (pumpMessagesUntil ([this] { return bar.getConfirmation() == nullptr; }));
        // Delivers what is still queued before counting, so a late removal after Cancel would show
        // up here.
        deliverPostedMessages();
        EXPECT_EQ (numTaps(), c.tapsAfter) << static_cast<int> (c.answer);
        EXPECT_EQ (numBoxesOnDesktop(), 0);
    }
}

TEST_F (ButtonBarTest, ANewConfirmationReplacesTheOpenOneWhoseAnswerThenCountsForNothing)
{
    juce::Component::SafePointer<juce::AlertWindow> first (&askToClearAll());
    // Returns only once the first box is deleted, so the count of one below means replaced, not
    // stacked.
    auto& second = askToClearAll();
    EXPECT_EQ (numBoxesOnDesktop(), 1);
    deliverPostedMessages (3);
    EXPECT_EQ (numTaps(), 4);
    EXPECT_EQ (bar.getConfirmation(), &second) << "the old box's late answer leaves the new one open";

    // "Ok" given on a box that is then replaced before the answer arrives: the answer is dropped.
    second.exitModalState (ButtonBar::clearAllResult);
    // Calls onClick directly because it runs at once. triggerClick would queue behind the answer
    // just given, and the second box's Ok could then arrive before the replacement.
    button ("ClearAll").onClick();
    auto* third = bar.getConfirmation();
    ASSERT_NE (third, nullptr);
    deliverPostedMessages (3);
    EXPECT_EQ (numTaps(), 4);
    EXPECT_EQ (bar.getConfirmation(), third);

    // The dropped answers must not have disabled the bar: Ok on the box that is now open still
    // clears the taps.
    auto& ok = boxButton (*third, "Ok");
    PeerMouse mouse (*third);
    mouse.click (ok, ok.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return numTaps() == 0; }));
    EXPECT_EQ (bar.getConfirmation(), nullptr);
}

TEST_F (ButtonBarTest, ABoxAnsweredAfterTheBarIsGoneDoesNothing)
{
    // A bar of its own, so that it can be destroyed while the fixture's context lives on to be
    // checked.
    auto owned = std::make_unique<ButtonBar> (context);
    findComponentNamed<juce::DrawableButton> (*owned, "ClearAll")->onClick();
    auto* box = owned->getConfirmation();
    ASSERT_NE (box, nullptr);
    box->exitModalState (ButtonBar::clearAllResult);
    // Destroyed after the answer is given but before messages are pumped, so the answer finds no
    // bar when it is delivered.
    owned.reset();
    deliverPostedMessages (3);
    EXPECT_EQ (numTaps(), 4);
    EXPECT_EQ (numBoxesOnDesktop(), 0);
}
