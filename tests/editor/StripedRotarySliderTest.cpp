/*
 * Checks that film-strip knobs draw the right frame in the right place, and that dragging one does
 * not scroll the viewport round it. The frame tests use strips whose colour encodes the frame
 * number, then read that number back from a pixel of a snapshot. The embedded art carries no such
 * code, so its snapshots are compared with each other. The last part sends mouse events to a page
 * of knobs in a viewport and reads both the knob values and the scroll position.
 */
#include <gui/components/widgets/DoubleStripedRotarySlider.h>
#include <gui/components/widgets/StripedRotarySlider.h>
#include <support/gui/GuiTestHelpers.h>

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace testing_support;

// The 128 steps between 129 frames put the middle of the travel exactly on frame 64.
constexpr int numFrames = 129;

/** Frame i is filled with a colour whose red channel is i: the drawn frame can be read back. */
juce::Image makeNumberedStrip (int frameSide)
{
    juce::Image strip (juce::Image::ARGB, frameSide, frameSide * numFrames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < numFrames; ++i)
    {
        // Green 40 and blue 200 are the same in each frame and mark a pixel as part of the strip;
        // red has room for 0..128.
        g.setColour (juce::Colour (static_cast<juce::uint8> (i), 40, 200));
        g.fillRect (0, i * frameSide, frameSide, frameSide);
    }

    return strip;
}

/** The frame number at a pixel of the slider's snapshot, or -1 where no frame is drawn. */
int frameAt (juce::Component& component, int x, int y)
{
    const auto pixel = pixelAt (snapshot (component), x, y);

    // The match is exact, so a pixel that is transparent or only partly covered gives -1 rather
    // than a wrong frame number.
    if (pixel.getAlpha() != 255 || pixel.getGreen() != 40 || pixel.getBlue() != 200)
        return -1;

    return pixel.getRed();
}

// With no text box the whole of the bounds goes to the knob, so the tests can take their sample
// points straight from the bounds.
void makeKnob (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
}

struct FrameCase
{
    double minimum, maximum, skewMidPoint; // a mid point of 0 means no skew
    double value;
    bool inverted;
    int expectedFrame;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a case in
// place of its raw bytes.
void PrintTo (const FrameCase& c, std::ostream* os)
{
    *os << "value " << c.value << " of " << c.minimum << ".." << c.maximum << (c.inverted ? ", inverted" : "");
}

class FilmStripFrame : public testing::TestWithParam<FrameCase>
{
};

TEST_P (FilmStripFrame, FollowsTheValueAndDirection)
{
    const auto& c = GetParam();
    StripedRotarySlider knob;
    makeKnob (knob);
    knob.setRange (c.minimum, c.maximum);

    // The skew is worked out from the current minimum and maximum, so this must follow setRange.
    if (c.skewMidPoint > 0.0)
        knob.setSkewFactorFromMidPoint (c.skewMidPoint);

    knob.setValue (c.value, juce::dontSendNotification);
    knob.setFilmStrip (makeNumberedStrip (12));
    knob.setInverted (c.inverted);
    // The same size as a frame, so the strip is drawn unscaled and (6, 6) falls well inside it.
    knob.setSize (12, 12);

    EXPECT_EQ (knob.getFrameIndex(), c.expectedFrame);
    EXPECT_EQ (frameAt (knob, 6, 6), c.expectedFrame);
}

// The expected frame is the value's proportion of the range times 128, rounded to nearest;
// inverting uses 1 - proportion, so 0.3 becomes 0.7 * 128 = 89.6 and frame 90. With the skew, 1000
// sits at proportion 0.5 and gives 64, where a linear range would give 6.
INSTANTIATE_TEST_SUITE_P (Values,
                          FilmStripFrame,
                          testing::Values (FrameCase { 0.0, 1.0, 0.0, 0.0, false, 0 },
                                           FrameCase { 0.0, 1.0, 0.0, 1.0, false, 128 },
                                           FrameCase { 0.0, 1.0, 0.0, 0.5, false, 64 },
                                           FrameCase { 0.0, 1.0, 0.0, 0.3, false, 38 }, // 38.4
                                           FrameCase { 0.0, 1.0, 0.0, 0.0, true, 128 },
                                           FrameCase { 0.0, 1.0, 0.0, 1.0, true, 0 },
                                           FrameCase { 0.0, 1.0, 0.0, 0.3, true, 90 }, // 89.6
                                           FrameCase { 20.0, 20000.0, 1000.0, 1000.0, false, 64 },
                                           FrameCase { 20.0, 20000.0, 1000.0, 20.0, true, 128 },
                                           FrameCase { 20.0, 20000.0, 1000.0, 20000.0, true, 0 }));

TEST (StripedRotarySlider, DrawsTheFrameAsASquareAtTheRightOfTheSliderArea)
{
    StripedRotarySlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    knob.setRange (0.0, 1.0);
    knob.setValue (1.0, juce::dontSendNotification);
    knob.setFilmStrip (makeNumberedStrip (12));
    knob.setSize (100, 30); // slider area x 40..100: the 30-px frame at x 70..100

    // The first two points lie one pixel inside opposite corners, which shows that the 12-px frame
    // is scaled to the full height. A centred frame would cover x 55..85 and fail the last two
    // checks.
    EXPECT_EQ (frameAt (knob, 71, 1), 128);
    EXPECT_EQ (frameAt (knob, 98, 28), 128);
    EXPECT_EQ (frameAt (knob, 68, 15), -1);
}

TEST (StripedRotarySlider, PaintsNothingWithoutAStrip)
{
    StripedRotarySlider knob;
    makeKnob (knob);
    knob.setSize (20, 20);

    EXPECT_EQ (countVisiblePixels (snapshot (knob), knob.getLocalBounds()), 0);
    EXPECT_EQ (knob.getFrameIndex(), 0);
}

juce::Image embeddedImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

TEST (StripedRotarySlider, ShowsTheEmbeddedArtBothWays)
{
    // Each call builds a fresh knob, so no state carries over from one picture to the next.
    const auto draw = [] (const juce::Image& strip, bool inverted, double value, const juce::String& name) {
        StripedRotarySlider knob;
        makeKnob (knob);
        knob.setRange (0.0, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setFilmStrip (strip);
        knob.setInverted (inverted);
        knob.setSize (90, 90);
        const auto image = snapshot (knob, 2.0f);
        saveForReview (image, name);
        return image;
    };

    const auto low = embeddedImage (BinaryData::low_knob_png, BinaryData::low_knob_pngSize);
    const auto hi = embeddedImage (BinaryData::hi_knob_png, BinaryData::hi_knob_pngSize);
    ASSERT_EQ (StripedRotarySlider::getNumFrames (low), 129);

    const auto lowMin = draw (low, false, 0.0, "knob-low-min");
    const auto lowMid = draw (low, false, 0.5, "knob-low-mid");
    const auto lowMax = draw (low, false, 1.0, "knob-low-max");
    EXPECT_FALSE (sameImages (lowMin, lowMax));
    EXPECT_FALSE (sameImages (lowMin, lowMid));
    // Inverting mirrors the frame index: the full value then lands on frame 0, the same picture as
    // the minimum without inversion. The hi strip is checked from the other end.
    EXPECT_TRUE (sameImages (lowMin, draw (low, true, 1.0, "knob-low-inverted-max")));
    EXPECT_TRUE (sameImages (draw (hi, true, 0.0, "knob-hi-inverted-min"), draw (hi, false, 1.0, "knob-hi-max")));

    DoubleStripedRotarySlider dual;
    dual.getInnerSlider().setFilmStrip (hi);
    dual.getInnerSlider().setInverted (true);
    dual.getInnerSlider().setValue (3.0);
    dual.getOuterSlider().setFilmStrip (low);
    dual.getOuterSlider().setValue (7.0);
    dual.setSize (90, 90);
    saveForReview (snapshot (dual, 2.0f), "knob-dual");
}

//==============================================================================
/** A drag-to-scroll viewport over a tall page that holds a single knob and a dual knob. */
class ScrollingPage : public juce::Component
{
public:
    // A page 1000 px high in a 300 px view leaves 700 px to scroll. The knobs start at 0.5, so a
    // drag has room to move them either way.
    ScrollingPage()
    {
        makeKnob (single);
        single.setRange (0.0, 1.0);
        single.setValue (0.5, juce::dontSendNotification);
        single.setBounds (20, 20, 90, 90);
        page.addAndMakeVisible (single);

        for (auto* slider : { &dual.getInnerSlider(), &dual.getOuterSlider() })
        {
            slider->setRange (0.0, 1.0);
            slider->setValue (0.5, juce::dontSendNotification);
        }

        dual.setBounds (20, 130, 90, 90);
        page.addAndMakeVisible (dual);

        page.setSize (200, 1000);
        // Passing false keeps the viewport from deleting the page, which is a member of this
        // class.
        viewport.setViewedComponent (&page, false);
        // This mode lets plain mouse drags scroll as well as touch, which the test's mouse depends
        // on.
        viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        viewport.setScrollBarsShown (false, false, true, false);
        viewport.setBounds (0, 0, 200, 300);
        addAndMakeVisible (viewport);
        setBounds (0, 0, 200, 300);
    }

    // Members are destroyed in reverse order: the knobs go before the page that shows them, and
    // the page before the viewport.
    juce::Viewport viewport;
    juce::Component page;
    StripedRotarySlider single;
    DoubleStripedRotarySlider dual;
};

struct ScrollCase
{
    const char* name;
    juce::Point<float> knobCentre;
    std::function<double (ScrollingPage&)> value;
    // The component whose drag-ignore flag is checked after the release. Both dual cases return
    // the dual knob itself, not its inner or outer slider.
    std::function<juce::Component&(ScrollingPage&)> pressed;
};

void PrintTo (const ScrollCase& c, std::ostream* os)
{
    *os << c.name;
}

class KnobInViewport : public testing::TestWithParam<ScrollCase>
{
};

TEST_P (KnobInViewport, KnobDragDoesNotScrollButALaterDragElsewhereDoes)
{
    const auto& c = GetParam();
    ScrollingPage page;
    DesktopWindow window (page);
    PeerMouse mouse (page);

    mouse.press (page, c.knobCentre);
    mouse.dragTo (page, c.knobCentre + juce::Point<float> (0.0f, -30.0f));
    mouse.dragTo (page, c.knobCentre + juce::Point<float> (0.0f, -60.0f));
    EXPECT_EQ (page.viewport.getViewPositionY(), 0);
    mouse.release (page, c.knobCentre + juce::Point<float> (0.0f, -60.0f));

    EXPECT_GT (c.value (page), 0.5);
    EXPECT_EQ (page.viewport.getViewPositionY(), 0);
    // The flag tells the viewport to leave drags on this component alone, so it must not outlast
    // the drag.
    EXPECT_FALSE (c.pressed (page).getViewportIgnoreDragFlag());

    // This point is clear of both knobs, which end at x 110 and y 220.
    mouse.press (page, { 150.0f, 250.0f });
    mouse.dragTo (page, { 150.0f, 210.0f });
    mouse.dragTo (page, { 150.0f, 170.0f });
    // Dragging up by 250 - 170 = 80 px moves the view down by 80. It is read before the release
    // because JUCE can let a scroll run on with momentum afterwards.
    EXPECT_EQ (page.viewport.getViewPositionY(), 80);
    mouse.release (page, { 150.0f, 170.0f });
}

// The single knob's centre is 20 + 45 = 65 on both axes, and the dual's is at (65, 130 + 45 =
// 175). The outer case presses 30 px right of the centre to miss the inner knob. Each name also
// becomes part of a test name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (Knobs,
                          KnobInViewport,
                          testing::Values (ScrollCase { "single",
                                                        { 65.0f, 65.0f },
                                                        [] (ScrollingPage& p) { return p.single.getValue(); },
                                                        [] (ScrollingPage& p) -> juce::Component& { return p.single; } },
                                           ScrollCase { "dualInner",
                                                        { 65.0f, 175.0f },
                                                        [] (ScrollingPage& p) { return p.dual.getInnerSlider().getValue(); },
                                                        [] (ScrollingPage& p) -> juce::Component& { return p.dual; } },
                                           ScrollCase { "dualOuter",
                                                        { 95.0f, 175.0f },
                                                        [] (ScrollingPage& p) { return p.dual.getOuterSlider().getValue(); },
                                                        [] (ScrollingPage& p) -> juce::Component& { return p.dual; } }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
