// The ruler, its labels and the pink scroll rectangle with its two zoom handles.

#include <gui/components/timeline/BeatsHeader.h>
#include <gui/lookandfeel/Palette.h>
#include <support/TestContext.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** A header as wide as the main view makes it in a 900-px editor. */
struct Ruler : public ::testing::Test
{
    Ruler()
    {
        header.setSize (733, 29);
        // Delivers what the resize posted, so that each test starts from a header that has settled
        // at its size.
        deliverPostedMessages();
    }

    flat::TimelineSettingsT settings() const { return context.getTimelineSettings(); }

    BeatsHeader::BeatsTimeline& timeline() { return header.getBeatsTimeline(); }
    BeatsHeader::ScrollComponent& rectangle() { return timeline().getScrollComponent(); }
    CustomViewport& viewport() { return header.getViewport(); }

    // Replaces the stored settings as a whole, so fields not passed here go back to the defaults
    // of a new TimelineSettingsT, and then delivers the messages so that the header has caught up
    // on return.
    void setTimeline (int bars, double zoom, double scrollX)
    {
        flat::TimelineSettingsT s;
        s.numBars = bars;
        s.zoom = zoom;
        s.scrollX = scrollX;
        context.setTimelineSettings (s);
        deliverPostedMessages();
    }

    // Must stay above the header, which is built from it: members are built in this order and
    // destroyed in reverse, so the context outlives the header.
    TestContext context;
    BeatsHeader header { context };
};

/** The same header in a desktop window, for real drags. */
struct RulerOnDesktop : public Ruler
{
    // The base class has built and sized the header before the window takes it, and the window and
    // the mouse go before the header does.
    DesktopWindow window { header };
    PeerMouse mouse { header };
};

int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    return countPixels (image, area, [colour] (juce::Colour c) { return static_cast<bool> (coloursMatch (c, colour, 6)); });
}
} // namespace

// At zoom 1 a bar is 300 px wide, so its four beats lie 75 px apart. Label 6, for example, is
// centred at 57 + 450 = 507 and reads 6 / 4 + 1 = 2 and 6 % 4 + 1 = 3, that is "2.3".
TEST_F (Ruler, DefaultsGiveSixteenLabelsSeventyFivePixelsApartWhiteAtBarStarts)
{
    EXPECT_EQ (viewport().getBounds(), juce::Rectangle<int> (3, 3, 727, 23));
    EXPECT_EQ (timeline().getWidth(), 1266);
    ASSERT_EQ (timeline().getNumLabels(), 16);

    const auto image = snapshot (timeline());
    saveForReview (image, "ruler-defaults");

    for (int i = 0; i < 16; ++i)
    {
        const auto box = timeline().getLabelBounds (i);
        EXPECT_EQ (box.getCentreX(), 57 + 75 * i) << i;
        EXPECT_EQ (timeline().getLabelText (i), juce::String (i / 4 + 1) + "." + juce::String (i % 4 + 1));

        // Both colours are counted inside the label's own box: a bar start must show some white
        // and no grey, the other beats the reverse.
        const auto white = countColour (image, box, Palette::textWhite);
        const auto grey = countColour (image, box, Palette::textGrey);

        if (i % 4 == 0)
            EXPECT_TRUE (white > 0 && grey == 0) << "label " << i << ": " << white << " white, " << grey << " grey";
        else
            EXPECT_TRUE (grey > 0 && white == 0) << "label " << i << ": " << white << " white, " << grey << " grey";
    }
}

// A bar keeps its 300 px in each signature, so the beats share it: 3/4 gives 4 × 3 = 12 labels 100
// px apart, 6/8 gives 4 × 6 = 24 labels 50 px apart. Label 11 in 3/4 is the third beat of bar 4.
TEST_F (Ruler, TimeSignaturesGiveOneLabelPerBeat)
{
    context.setTimeSignature ({ 3, 4 });
    deliverPostedMessages();
    ASSERT_EQ (timeline().getNumLabels(), 12);
    EXPECT_EQ (timeline().getLabelText (11), "4.3");
    EXPECT_EQ (timeline().getLabelBounds (1).getCentreX(), 57 + 100);

    context.setTimeSignature ({ 6, 8 });
    deliverPostedMessages();
    ASSERT_EQ (timeline().getNumLabels(), 24);
    EXPECT_EQ (timeline().getLabelText (5), "1.6");
    EXPECT_EQ (timeline().getLabelText (6), "2.1");
    EXPECT_EQ (timeline().getLabelBounds (1).getCentreX(), 57 + 50);
}

TEST_F (Ruler, ASignatureWithoutAMeaningGivesTheLabelsOfFourFour)
{
    for (auto [numerator, denominator] : { std::pair { 0, 4 }, { 4, 0 }, { -3, 4 }, { 3, -8 } })
    {
        SCOPED_TRACE (std::to_string (numerator) + "/" + std::to_string (denominator));
        // A valid 3/4 goes first in each pass. Without it the header would already show sixteen
        // labels, and a signature that was ignored would look the same as one replaced by 4/4.
        context.setTimeSignature ({ 3, 4 });
        deliverPostedMessages();
        ASSERT_EQ (timeline().getNumLabels(), 12);

        context.setTimeSignature ({ numerator, denominator });
        deliverPostedMessages();
        EXPECT_EQ (timeline().getTimeSignature().numerator, 4);
        EXPECT_EQ (timeline().getTimeSignature().denominator, 4);
        ASSERT_EQ (timeline().getNumLabels(), 16);
        EXPECT_EQ (timeline().getLabelText (15), "4.4");
        EXPECT_EQ (timeline().getLabelBounds (1).getCentreX(), 57 + 75);
    }
}

TEST_F (Ruler, StripIsDarkAtItsEdgesAndPostsAtBothEnds)
{
    const auto image = snapshot (header);
    // Column 470 is clear of the pink rectangle, which ends at 3 + 417 = 420, so the middle row
    // shows the strip's own colour. Rows 1 and 27 lie outside the viewport, which covers rows 3 to
    // 25.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 470, 1), Palette::darkBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 470, 27), Palette::darkBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 470, 14), Palette::beatsHeaderBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 2, 14), Palette::darkBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 729, 14), Palette::darkBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 200, 14), Palette::scrollPink));
}

TEST_F (Ruler, RectangleIsTheVisiblePartMappedOntoTheVisibleWidth)
{
    // 727 of 1266 px visible: 727² / 1266 = 417.5 px wide, from the left.
    EXPECT_EQ (rectangle().getBounds(), juce::Rectangle<int> (0, 0, 417, 23));
    EXPECT_EQ (rectangle().getLeftEdge().getBounds(), juce::Rectangle<int> (0, 0, 6, 23));
    EXPECT_EQ (rectangle().getRightEdge().getBounds(), juce::Rectangle<int> (411, 0, 6, 23));

    viewport().setViewPosition (200, 0);
    // The rectangle is a child of the scrolled content, so its x is the scroll offset plus its
    // place in the view: 200 / 1266 × 727 = 114.8, cut to 114, gives 314.
    EXPECT_EQ (rectangle().getX(), 200 + static_cast<int> (200.0 / 1266.0 * 727.0));

    // The whole timeline in view: the rectangle covers all of it.
    setTimeline (4, 0.3, 0.0);
    // Four bars at zoom 0.3 need 4 × 90 + 66 = 426 px, less than the 727 px of the view.
    EXPECT_GE (rectangle().getWidth(), viewport().getViewWidth());
}

TEST_F (Ruler, AScrollPositionPastTheOldContentsEndSurvivesAZoomIn)
{
    setTimeline (4, 1.0, 1.79);
    // 1.79 bars × 300 px = 537, just inside the furthest position of this content, 1266 - 727 =
    // 539.
    EXPECT_EQ (viewport().getViewPositionX(), 537);

    // 1.89 bars at 330 px a bar: beyond what the narrower content allowed before.
    setTimeline (4, 1.1, 1.89);
    // 1.89 × 330 = 623.7, rounded to 624. The content has to grow to 4 × 330 + 66 = 1386 px before
    // the position is set; in the other order the viewport would hold it at the old end, 539.
    EXPECT_EQ (viewport().getViewPositionX(), 624);
}

TEST_F (Ruler, TooltipTellsHowToScrollAndZoom)
{
    EXPECT_EQ (rectangle().getTooltip(),
               "Scrollbar: by dragging the pink rectangle horizontally you can position your field of view, and by dragging the edges of "
               "the pink rectangle you can zoom in or out. Scroll: move horizontally | Ctrl + Scroll: Zoom in/out.");
}

TEST_F (Ruler, WithoutAViewedComponentDragsDoNothing)
{
    // The fixture reaches the rectangle through the header rather than through the viewport's
    // content, so it can still be pressed after the viewport has let go of the timeline.
    viewport().setViewedComponent (nullptr, false);
    HeadlessMouse mouse (rectangle());
    mouse.press ({ 200.0f, 10.0f });
    mouse.drag ({ 260.0f, 10.0f });
    mouse.release ({ 260.0f, 10.0f });
    EXPECT_DOUBLE_EQ (settings().zoom, 1.0);
    EXPECT_EQ (viewport().getViewPositionX(), 0);
}

//==============================================================================
namespace
{
// One drag of an edge from zoom 1 and scroll 0: dx is the whole distance in pixels, negative to
// the left, and zoom and scrollX are the settings expected at its end.
struct EdgeDrag
{
    const char* name;
    bool leftEdge;
    int dx;
    double zoom;
    double scrollX;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EdgeDrag; without it a failure would print the parameter as raw bytes.
void PrintTo (const EdgeDrag& d, std::ostream* os)
{
    *os << d.name;
}

class EdgeDrags : public RulerOnDesktop
    , public ::testing::WithParamInterface<EdgeDrag>
{
};
} // namespace

TEST_P (EdgeDrags, ZoomFromTheSettingsAtThePress)
{
    const auto& d = GetParam();
    auto& edge = d.leftEdge ? rectangle().getLeftEdge() : rectangle().getRightEdge();
    const auto start = edge.getLocalBounds().getCentre().toFloat();
    // Kept in the header's coordinates, because the edge moves during the drag and a point
    // relative to it would move along.
    const auto pressed = header.getLocalPoint (&edge, start);

    mouse.press (edge, start);
    // The flag spans the whole gesture, from the press on an edge to the release.
    EXPECT_TRUE (rectangle().getViewportIgnoreDragFlag());

    // Half way, then the edge moves with the new zoom, then the rest of the way: the distance
    // counts from the press on the screen, however far the edge itself has moved.
    mouse.dragTo (header, pressed + juce::Point<float> ((float) (d.dx / 2), 0.0f));
    // Applies the half-way zoom, which moves the edge under the pointer. If the second step were
    // added to that zoom, ten pixels would end at 1.05 + 0.1 = 1.15 instead of 1.1.
    deliverPostedMessages();
    mouse.dragTo (header, pressed + juce::Point<float> ((float) d.dx, 0.0f));
    EXPECT_DOUBLE_EQ (settings().zoom, d.zoom);
    EXPECT_DOUBLE_EQ (settings().scrollX, d.scrollX);

    // Released away from the edge, which must clear the flag all the same.
    mouse.release (header, { 100.0f, 10.0f });
    EXPECT_FALSE (rectangle().getViewportIgnoreDragFlag());
}

// The left edge adds 0.01 to the zoom per pixel and shifts scrollX by the same amount, which stops
// at 0 for the drag of -20. The right edge takes off 0.002 per pixel: 100 px give 0.8, and 400 px
// would give 0.2 but stop at 0.3.
INSTANTIATE_TEST_SUITE_P (Ruler,
                          EdgeDrags,
                          ::testing::Values (EdgeDrag { "LeftTenRight", true, 10, 1.1, 0.1 },
                                             EdgeDrag { "LeftPastTheStart", true, -20, 0.8, 0.0 },
                                             EdgeDrag { "RightHundredRight", false, 100, 0.8, 0.0 },
                                             EdgeDrag { "RightFourHundredRightStopsAtTheLimit", false, 400, 0.3, 0.0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (RulerOnDesktop, DraggingTheRectangleScrollsByTheMouseMovementAlone)
{
    const juce::Point<float> press { 200.0f, 14.0f };
    mouse.press (header, press);

    // 20 px of 727 visible stand for 20 × 1266 / 727 px of content.
    mouse.dragTo (header, press + juce::Point<float> (20.0f, 0.0f));
    EXPECT_EQ (viewport().getViewPositionX(), 34);

    // The rectangle has moved under the pointer since the press; the distance is the pointer's.
    deliverPostedMessages();
    // 40 × 1266 / 727 = 69.7, cut to 69. Adding up two steps of 34 would give 68, so this also
    // shows that the distance is taken from the press each time.
    mouse.dragTo (header, press + juce::Point<float> (40.0f, 0.0f));
    EXPECT_EQ (viewport().getViewPositionX(), 69);
    mouse.release (header, press + juce::Point<float> (40.0f, 0.0f));
    EXPECT_DOUBLE_EQ (settings().zoom, 1.0);
}

TEST_F (RulerOnDesktop, DraggingTheRulerBesideTheRectangleScrollsTheViewportItself)
{
    const juce::Point<float> press { 600.0f, 14.0f };
    // Makes sure that the press misses the rectangle, which ends at 420 in the header; a hit would
    // scroll by the scaled distance and in the other direction.
    ASSERT_FALSE (rectangle().getBoundsInParent().contains (timeline().getLocalPoint (&header, press).toInt()));

    mouse.press (header, press);
    mouse.dragTo (header, press - juce::Point<float> (50.0f, 0.0f));
    // Here the content follows the pointer pixel for pixel: 50 px to the left scroll 50 px to the
    // right.
    EXPECT_EQ (viewport().getViewPositionX(), 50);
    mouse.release (header, press - juce::Point<float> (50.0f, 0.0f));
}
