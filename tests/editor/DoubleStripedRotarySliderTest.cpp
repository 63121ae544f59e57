/*
 * Sends presses, drags, double-clicks, wheel turns and pointer moves to a window holding a dual
 * knob, and checks which of its two sliders responds. The inner slider owns a circle of about 17
 * px around the centre and the outer one the rest. Each test builds its own DualKnobOnDesktop, so
 * both values start at 0.5 and the count of wheel events at 0. Values show which slider moved, and
 * the count shows the events that the knob passed up to its window.
 */
#include <gui/components/widgets/DoubleStripedRotarySlider.h>
#include <support/TestHelpers.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

namespace
{
using namespace testing_support;

/** A window holding one dual knob of 90 x 90 at (20, 20); it records wheel events that reach it. */
class DualKnobWindow : public juce::Component
{
public:
    DualKnobWindow()
    {
        // Both start in mid-range, so a change in either direction can be seen and is not stopped
        // by a limit.
        for (auto* slider : { &knob.getInnerSlider(), &knob.getOuterSlider() })
        {
            slider->setRange (0.0, 1.0);
            slider->setValue (0.5, juce::dontSendNotification);
        }

        // Different texts, so the knob's tooltip tells which slider supplied it.
        knob.getInnerSlider().setTooltip ("inner");
        knob.getOuterSlider().setTooltip ("outer");
        knob.setBounds (20, 20, 90, 90);
        addAndMakeVisible (knob);
        setBounds (0, 0, 200, 200);
    }

    // Receives only the wheel events that the knob's components did not consume.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }

    /** Window position of a point given relative to the knob's centre (45, 45). */
    juce::Point<float> fromCentre (float dx, float dy) const { return { 65.0f + dx, 65.0f + dy }; }

    double inner() { return knob.getInnerSlider().getValue(); }
    double outer() { return knob.getOuterSlider().getValue(); }

    DoubleStripedRotarySlider knob;
    int wheelEvents = 0;
};

/** The window on the desktop, with a mouse that acts through it. */
struct DualKnobOnDesktop
{
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        mouse.press (window, from);

        // Four equal steps, the last of which lands exactly on the end point before the release.
        for (int i = 1; i <= 4; ++i)
            mouse.dragTo (window, from + (to - from) * (static_cast<float> (i) / 4.0f));

        mouse.release (window, to);
    }

    // The order of these members matters: the desktop window and the mouse are built from window,
    // so it must be constructed before them and destroyed after them.
    DualKnobWindow window;
    DesktopWindow desktop { window };
    PeerMouse mouse { window };
};

struct PressCase
{
    float dx, dy; // press position relative to the centre
    bool inner;
};

// GoogleTest finds this by its name and prints the position in failure messages instead of the raw
// bytes of the struct.
void PrintTo (const PressCase& c, std::ostream* os)
{
    *os << "(" << c.dx << ", " << c.dy << ") from the centre";
}

class DualKnobPress : public testing::TestWithParam<PressCase>
{
};

// The slider under the press must keep the whole drag, even when the pointer ends in the other
// one's area.
TEST_P (DualKnobPress, DragMovesOnlyTheSliderUnderThePressEvenAcrossTheCircle)
{
    const auto& c = GetParam();
    DualKnobOnDesktop d;
    auto& window = d.window;

    // Right and up raise the value; the drag ends far across the 17-px circle either way.
    const auto from = window.fromCentre (c.dx, c.dy);
    // A press at the centre ends at (40, -40), about 57 px out and well beyond the circle. An
    // outer press ends 1 px from the centre on its own side, so (18, 0) is dragged to (1, 0),
    // inside the circle.
    const auto to = c.inner ? from + juce::Point<float> (40.0f, -40.0f) : window.fromCentre (0.0f, 0.0f) + juce::Point<float> (c.dx > 0 ? 1.0f : -1.0f, 0.0f);
    d.drag (from, to);

    const auto moved = c.inner ? window.inner() : window.outer();
    const auto still = c.inner ? window.outer() : window.inner();
    EXPECT_NE (moved, 0.5);
    // Exact equality is right here, because the other slider must not be written at all.
    EXPECT_EQ (still, 0.5);
    // The knob must not go on blocking a viewport's drag scrolling once the gesture is over.
    EXPECT_FALSE (window.knob.getViewportIgnoreDragFlag());
}

INSTANTIATE_TEST_SUITE_P (Positions,
                          DualKnobPress,
                          testing::Values (PressCase { 0.0f, 0.0f, true },
                                           PressCase { 17.0f, 0.0f, true },
                                           PressCase { -12.0f, 12.0f, true }, // 16.97 px
                                           PressCase { 18.0f, 0.0f, false },
                                           PressCase { -12.0f, 13.0f, false }, // 17.69 px
                                           PressCase { 40.0f, 40.0f, false }));

TEST (DoubleStripedRotarySlider, DoubleClickResetsOnlyTheKnobUnderIt)
{
    DualKnobOnDesktop d;
    auto& window = d.window;
    window.knob.getInnerSlider().setDoubleClickReturnValue (true, 0.1);
    window.knob.getOuterSlider().setDoubleClickReturnValue (true, 0.9);

    // This is about 7 px from the centre, so inside the circle; the second double-click, at (30,
    // -10), is about 32 px out.
    d.mouse.doubleClick (window, window.fromCentre (5.0f, 5.0f));
    EXPECT_EQ (window.inner(), 0.1);
    EXPECT_EQ (window.outer(), 0.5);

    // Moves the inner value off its reset value, so that a wrong second reset to 0.1 would show.
    window.knob.getInnerSlider().setValue (0.5);
    d.mouse.doubleClick (window, window.fromCentre (30.0f, -10.0f));
    EXPECT_EQ (window.inner(), 0.5);
    EXPECT_EQ (window.outer(), 0.9);
}

TEST (DoubleStripedRotarySlider, TooltipFollowsThePointerAcrossTheCircle)
{
    DualKnobOnDesktop d;
    auto& window = d.window;

    for (const auto& c : { PressCase { 0.0f, 0.0f, true },
                           PressCase { 17.0f, 0.0f, true },
                           PressCase { 12.0f, -12.0f, true },
                           PressCase { 18.0f, 0.0f, false },
                           PressCase { 12.0f, -13.0f, false },
                           PressCase { -40.0f, 30.0f, false } })
    {
        // In the knob's own coordinates, whose centre is (45, 45), and in whole pixels so that it
        // can equal the reported mouse position.
        const auto local = juce::Point<float> (45.0f + c.dx, 45.0f + c.dy).roundToInt();
        juce::Desktop::setMousePosition (window.knob.localPointToGlobal (local));
        // The tooltip depends on where the pointer is, so wait until the new position has arrived
        // before asking for it.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window.knob.getMouseXYRelative() == local; }));

        EXPECT_EQ (window.knob.getTooltip(), c.inner ? "inner" : "outer") << c.dx << ", " << c.dy;
    }
}

TEST (DoubleStripedRotarySlider, WheelTurnsTheKnobUnderThePointerOrPassesUp)
{
    DualKnobOnDesktop d;
    auto& window = d.window;

    d.mouse.wheel (window, window.fromCentre (0.0f, 0.0f), 0.1f);
    EXPECT_GT (window.inner(), 0.5);
    EXPECT_EQ (window.outer(), 0.5);
    // The slider used the event, so none may reach the window.
    EXPECT_EQ (window.wheelEvents, 0);

    d.mouse.wheel (window, window.fromCentre (35.0f, 0.0f), -0.1f);
    EXPECT_LT (window.outer(), 0.5);

    // A slider that does not take the wheel hands it on to the window, once.
    window.knob.getInnerSlider().setScrollWheelEnabled (false);
    // Read afresh, since the first wheel turn has already moved it from 0.5.
    const auto inner = window.inner();
    d.mouse.wheel (window, window.fromCentre (0.0f, 0.0f), 0.1f);
    EXPECT_EQ (window.inner(), inner);
    EXPECT_EQ (window.wheelEvents, 1);

    window.knob.getOuterSlider().setEnabled (false);
    d.mouse.wheel (window, window.fromCentre (35.0f, 0.0f), 0.1f);
    // A disabled slider passes the wheel on too; the count includes the event from the inner
    // slider before it.
    EXPECT_EQ (window.wheelEvents, 2);
}
} // namespace
