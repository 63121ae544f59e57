/*
 * Checks the positions, fonts and pixels that the shared look-and-feel gives to tooltips, labels,
 * buttons, scrollbars and call-out boxes. The fixture holds a scope that makes it JUCE's default,
 * so components created in a test use it without being told. Some tests call its methods directly,
 * others paint a whole component, and both read the resulting image pixel by pixel. The scope's
 * own test does without the fixture, because it has to start with no scope active.
 */
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <gui/lookandfeel/DelayLookAndFeel.h>
#include <gui/lookandfeel/Palette.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** The editor's setup: the module's look-and-feel is the default while the test runs. */
class DelayLookAndFeelTest : public ::testing::Test
{
protected:
    // Made before the test body runs and released after the body's local components are destroyed,
    // so none of them outlives the default it draws with.
    DefaultLookAndFeelScope scope;
    DelayLookAndFeel& lf = DelayLookAndFeel::getInstance();
    const juce::Rectangle<int> screen { 0, 0, 1000, 800 };
};

const juce::String longTip = "Snap to grid places the delay points exactly on the vertical lines in the editor window. You can change "
                             "the subdivision with the Subdivisions function in the settings menu, and the tempo with the BPM field.";
} // namespace

TEST_F (DelayLookAndFeelTest, TooltipOpensRightAndBelowThePointerInTheUpperLeftAndLeftAndAboveItInTheLowerRight)
{
    const auto upperLeft = lf.getTooltipBounds ("Opens the Settings menu.", { 100, 100 }, screen);
    // The box starts at (120, 102) for a pointer at (100, 100).
    EXPECT_EQ (upperLeft.getPosition(), juce::Point<int> (100 + 24 - 4, 100 + 6 - 4));

    const auto lowerRight = lf.getTooltipBounds ("Opens the Settings menu.", { 900, 700 }, screen);
    // On this side the right edge lies at 892 and the bottom at 698, both before the pointer. The
    // width stays the same, since the side chosen must not change how the text is laid out.
    EXPECT_EQ (lowerRight.getRight(), 900 - 12 + 4);
    EXPECT_EQ (lowerRight.getBottom(), 700 - 6 + 4);
    EXPECT_EQ (lowerRight.getWidth(), upperLeft.getWidth());
}

TEST_F (DelayLookAndFeelTest, LongTooltipWrapsAt400PixelsAndStaysInsideTheParentArea)
{
    const auto oneLine = lf.getTooltipBounds ("Tooltips", { 100, 100 }, screen);
    const auto wrapped = lf.getTooltipBounds (longTip, { 100, 100 }, screen);

    // At most 422 px in all. The lower limit below shows that the lines are really filled before
    // they wrap.
    EXPECT_LE (wrapped.getWidth(), 400 + 14 + 8);
    EXPECT_GT (wrapped.getWidth(), 300);
    EXPECT_GT (wrapped.getHeight(), 2 * oneLine.getHeight());

    // Each corner is 5 px from two edges, so the box has to be placed or pushed back to fit.
    for (const auto corner : { juce::Point<int> (995, 5), juce::Point<int> (5, 795), juce::Point<int> (995, 795) })
        EXPECT_TRUE (screen.contains (lf.getTooltipBounds (longTip, corner, screen))) << corner.toString();

    const juce::Rectangle<int> tiny (0, 0, 120, 30);
    // When the area is smaller than the box, the result is the area itself.
    EXPECT_EQ (lf.getTooltipBounds (longTip, { 60, 15 }, tiny), tiny);
}

TEST_F (DelayLookAndFeelTest, TooltipIsARoundedBoxWithoutOutlineAndItsTextInsideTheMargins)
{
    const auto bounds = lf.getTooltipBounds ("Opens the Settings menu.", { 100, 100 }, screen);
    // The image has exactly the size asked for above, so measuring and drawing are checked against
    // each other.
    const auto image = paintInto (bounds.getWidth(), bounds.getHeight(), 1.0f, [&] (juce::Graphics& g) { lf.drawTooltip (g, "Opens the Settings menu.", bounds.getWidth(), bounds.getHeight()); });
    saveForReview (image, "tooltip");

    EXPECT_TRUE (coloursMatch (pixelAt (image, bounds.getWidth() / 2, 0), Palette::headerBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 0, bounds.getHeight() / 2), Palette::headerBackground));
    // The rounding cuts into the corner pixel, while the middles of the edges above are plain
    // background right to the border.
    EXPECT_LT (pixelAt (image, 0, 0).getAlpha(), 255);

    // Requiring full opacity keeps the soft pixels of the rounded corners from being counted as
    // text.
    const auto isText = [] (juce::Colour c) { return c.getAlpha() == 255 && std::abs (c.getBrightness() - Palette::headerBackground.getBrightness()) > 0.2f; };
    const juce::Rectangle<int> textArea (8, 6, bounds.getWidth() - 16, bounds.getHeight() - 12);
    EXPECT_GT (countPixels (image, textArea, isText), 20);
    // Equal counts mean that no text pixel lies in the margins, 8 px at the sides and 6 px above
    // and below.
    EXPECT_EQ (countPixels (image, image.getBounds(), isText), countPixels (image, textArea, isText));
}

TEST_F (DelayLookAndFeelTest, LabelInsideASliderGetsRalewayBold16AndOtherLabelsKeepTheirFont)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxLeft);
    auto* textBox = findComponent<juce::Label> (slider);
    ASSERT_NE (textBox, nullptr);
    // A font unlike the expected one, so the result cannot have come from the label itself.
    textBox->setFont (juce::Font (30.0f, juce::Font::italic));

    const auto inSlider = lf.getLabelFont (*textBox);
    EXPECT_EQ (inSlider.getTypefaceName(), "Raleway");
    EXPECT_EQ (inSlider.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (inSlider.getHeight(), 16.0f);

    juce::Label plain;
    plain.setFont (juce::Font (22.0f, juce::Font::italic));
    EXPECT_EQ (lf.getLabelFont (plain), plain.getFont());
}

TEST_F (DelayLookAndFeelTest, FrameworkTextButtonsUseRobotoBold16WhateverTheirHeight)
{
    juce::TextButton button ("Ok");

    for (const auto height : { 10, 24, 80 })
    {
        const auto font = lf.getTextButtonFont (button, height);
        EXPECT_EQ (font.getTypefaceName(), "Roboto");
        EXPECT_EQ (font.getTypefaceStyle(), "Bold");
        EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
    }
}

TEST_F (DelayLookAndFeelTest, ScrollbarThumbIsShrunkBy2PixelsHasNoTrackAndBrightensOnHover)
{
    juce::ScrollBar bar (true);
    const auto draw = [&] (bool vertical, int thumbStart, int thumbSize, bool over, bool down) {
        const auto w = vertical ? 12 : 100, h = vertical ? 100 : 12;
        return paintInto (w, h, 1.0f, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, w, h, vertical, thumbStart, thumbSize, over, down); });
    };

    // A thumb of 4 px or less has nothing left after shrinking.
    for (const auto size : { 0, 1, 4 })
        EXPECT_EQ (countVisiblePixels (draw (true, 10, size, false, false), { 0, 0, 12, 100 }), 0) << size;

    // The thumb covers y 20 to 60 and shrinks to 22 to 58, and across the bar to x 2 to 10. The
    // empty areas below end or start at exactly these edges.
    const auto vertical = draw (true, 20, 40, false, false);
    EXPECT_TRUE (coloursMatch (pixelAt (vertical, 6, 40), Palette::scrollPink));
    EXPECT_EQ (countVisiblePixels (vertical, { 0, 0, 12, 22 }), 0); // above the thumb: no track
    EXPECT_EQ (countVisiblePixels (vertical, { 0, 58, 12, 42 }), 0); // below it
    EXPECT_EQ (countVisiblePixels (vertical, { 0, 0, 2, 100 }), 0); // beside it

    const auto horizontal = draw (false, 20, 40, false, false);
    EXPECT_TRUE (coloursMatch (pixelAt (horizontal, 40, 6), Palette::scrollPink));
    EXPECT_EQ (countVisiblePixels (horizontal, { 0, 0, 22, 12 }), 0);

    // Hovering and pressing are tried one at a time and must give the same brighter colour.
    for (const auto& [over, down] : { std::pair (true, false), std::pair (false, true) })
        EXPECT_TRUE (coloursMatch (pixelAt (draw (true, 20, 40, over, down), 6, 40), Palette::scrollPink.brighter (0.05f)));
}

TEST_F (DelayLookAndFeelTest, CallOutBoxDrawsNoPanelAndKeepsItsContent16PixelsInside)
{
    juce::Component parent, content;
    parent.setSize (400, 300);
    content.setSize (100, 50);

    // The box refers to the content and is a child of the parent, so both are declared before it.
    juce::CallOutBox box (content, { 180, 20, 20, 20 }, &parent);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (16, 16, 100, 50));
    // 100 px of content and 16 px on either side.
    EXPECT_EQ (box.getWidth(), 132);

    const auto image = snapshot (box);
    // The content paints nothing of its own, so any visible pixel would be a panel drawn by the
    // box.
    EXPECT_EQ (countVisiblePixels (image, image.getBounds()), 0);
}

TEST_F (DelayLookAndFeelTest, ImageButtonToggledOnShowsItsOnImageWithoutBackground)
{
    juce::DrawableButton button ("Pan", juce::DrawableButton::ImageFitted);
    juce::DrawableRectangle onImage;
    onImage.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    onImage.setFill (juce::Colours::white);
    // The order is normal, over, down, disabled, then normal while toggled on.
    button.setImages (&onImage, nullptr, &onImage, nullptr, &onImage);
    button.setSize (60, 40);
    button.setToggleState (true, juce::dontSendNotification);

    const auto image = snapshot (button);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 30, 20), juce::Colours::white));
    // A square image fitted into 60 by 40 is at most 40 wide and starts at x 10 or later, so a
    // background would show here.
    EXPECT_EQ (pixelAt (image, 2, 2).getAlpha(), 0);
}

TEST (DefaultLookAndFeelScope, TheLastEditorToCloseClearsTheDefault)
{
    auto& ours = DelayLookAndFeel::getInstance();
    ASSERT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &ours);

    {
        auto first = std::make_unique<DefaultLookAndFeelScope>();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &ours);

        {
            DefaultLookAndFeelScope second;
            // The older scope goes first: the default must last as long as any scope does, not
            // just the one that set it.
            first.reset();
            EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &ours);
        }

        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &ours);
        EXPECT_EQ (DefaultLookAndFeelScope::getNumActiveScopes(), 0);
    }

    // A default someone else set is left alone.
    juce::LookAndFeel_V4 other;
    {
        DefaultLookAndFeelScope scope;
        juce::LookAndFeel::setDefaultLookAndFeel (&other);
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &other);
    // The other look-and-feel is local to this test, so JUCE must not keep pointing at it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
