/*
 * Renders the small editor widgets into images and judges them by single pixels, by counts of
 * pixels near a colour and by the bounds of their children. Button states are mostly set directly
 * with setState or setToggleState, so no mouse is needed; the text field is the exception, since
 * its Escape handling needs a real window with keyboard focus. The widget tests share a fixture
 * that holds the look and feel in place while their local widgets live. The last test stands
 * apart: it counts how often a scope guard runs its function.
 */
#include <gui/components/widgets/CheckBoxWithLabel.h>
#include <gui/components/widgets/MenuTextEditor.h>
#include <gui/components/widgets/ScrollbarButton.h>
#include <gui/components/widgets/TextButton.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <gui/lookandfeel/Palette.h>
#include <juce/gui/ErasedScopeGuard.h>
#include <juce/gui/IconButton.h>
#include <support/gui/GuiTestHelpers.h>

#include <BinaryData.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
class WidgetTest : public ::testing::Test
{
protected:
    // Built before a test's body and destroyed after it, so widgets local to the body are gone
    // before the look and feel is.
    DefaultLookAndFeelScope scope;
};

bool isNear (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    // The cast turns the match result into a plain bool, which lets the function serve as a
    // predicate when pixels are counted.
    return static_cast<bool> (coloursMatch (a, b, tolerance));
}

juce::Image solidImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    image.clear (image.getBounds(), colour);
    return image;
}

std::unique_ptr<juce::Drawable> zoomInIcon()
{
    // The caller owns the drawable. JUCE returns null for data it can't read as an image or SVG.
    return juce::Drawable::createFromImageData (BinaryData::zoom_in_plus_svg, (size_t) BinaryData::zoom_in_plus_svgSize);
}
} // namespace

TEST_F (WidgetTest, TextButtonFillsAndWhitensOnHoverAndPressAndKeepsItsTextRightOfTheIndent)
{
    TextButton button ("Delete");
    button.setButtonText ("Delete");
    button.setSize (120, 24);
    const auto isWhiteText = [] (juce::Colour c) { return isNear (c, Palette::textWhite, 30); };

    const auto resting = snapshot (button);
    // A pixel near the corner, away from the text, shows the fill alone: fully transparent means
    // that nothing is painted behind the text at rest.
    EXPECT_EQ (pixelAt (resting, 2, 2).getAlpha(), 0);
    EXPECT_GT (countPixels (resting, resting.getBounds(), [] (juce::Colour c) { return isNear (c, Palette::textGrey, 30); }), 10);
    EXPECT_EQ (countPixels (resting, resting.getBounds(), isWhiteText), 0);

    for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
    {
        button.setState (state);
        const auto lit = snapshot (button);
        EXPECT_TRUE (coloursMatch (pixelAt (lit, 2, 2), Palette::buttonBackground));
        EXPECT_GT (countPixels (lit, lit.getBounds(), isWhiteText), 10);
        // Columns 0 to 9 must hold no white, which pins the text to the right of the indent.
        EXPECT_EQ (countPixels (lit, { 0, 0, 10, 24 }, isWhiteText), 0);
    }

    // Narrower than its indent: no room for text, but the hover fill stays.
    button.setSize (8, 24);
    button.setState (juce::Button::buttonOver);
    const auto narrow = snapshot (button);
    // An exact comparison: one stray glyph pixel or one unfilled pixel would be counted.
    EXPECT_EQ (countPixels (narrow, narrow.getBounds(), [] (juce::Colour c) { return c != Palette::buttonBackground; }), 0);
}

TEST_F (WidgetTest, IconButtonKeepsItsIconsWhenGivenDataThatIsNoImage)
{
    kdsp::IconButton button;
    button.setIcon (BinaryData::check_svg, (size_t) BinaryData::check_svgSize);
    const auto* icon = button.getIcon();
    const auto* hover = button.getHoverIcon();
    // Without these checks the comparisons at the end could pass by matching null with null.
    ASSERT_NE (icon, nullptr);
    ASSERT_NE (hover, nullptr);

    const juce::String garbage ("this is neither an image nor SVG");
    // Three kinds of unusable input: bytes that don't parse, a null pointer, and valid data cut to
    // zero length.
    button.setIcon (garbage.toRawUTF8(), garbage.getNumBytesAsUTF8());
    button.setIcon (nullptr, 0);
    button.setIcon (BinaryData::check_svg, 0);

    // Addresses are compared, so the very same drawables must survive, not equal copies.
    EXPECT_EQ (button.getIcon(), icon);
    EXPECT_EQ (button.getHoverIcon(), hover);
}

TEST_F (WidgetTest, IconButtonDrawsItsBackgroundAndItsIconOnlyWhenOnBrighterOnHover)
{
    kdsp::IconButton button;
    button.setSize (22, 22);
    // With neither background nor icon set, the button paints nothing at all.
    EXPECT_EQ (countVisiblePixels (snapshot (button), { 0, 0, 22, 22 }), 0);

    button.background = solidImage (juce::Colours::darkred);
    button.iconColour = Palette::accentLime;
    button.setIcon (BinaryData::check_svg, (size_t) BinaryData::check_svgSize);
    button.setClickingTogglesState (true);

    // The tolerance of 6 is tight because the plain and the brightened lime must be counted apart:
    // the checks below expect one to be present while the other is at zero.
    const auto isIcon = [] (juce::Colour c) { return isNear (c, Palette::accentLime, 6); };
    const auto isHoverIcon = [] (juce::Colour c) { return isNear (c, Palette::accentLime.brighter (0.4f), 6); };

    const auto off = snapshot (button);
    EXPECT_TRUE (coloursMatch (pixelAt (off, 11, 11), juce::Colours::darkred));
    EXPECT_EQ (countPixels (off, off.getBounds(), isIcon), 0);
    EXPECT_EQ (countPixels (off, off.getBounds(), isHoverIcon), 0);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = snapshot (button);
    // The icon is sought in columns and rows 5 to 16, while rows 0 to 3 must stay free of it, so
    // it keeps a margin at the top.
    EXPECT_GT (countPixels (on, { 5, 5, 12, 12 }, isIcon), 10);
    EXPECT_EQ (countPixels (on, { 0, 0, 22, 4 }, isIcon), 0);

    // The toggle stays on here, so hovering swaps the icon's shade and must leave no pixel of the
    // plain one.
    button.setState (juce::Button::buttonOver);
    const auto hovered = snapshot (button);
    EXPECT_GT (countPixels (hovered, hovered.getBounds(), isHoverIcon), 10);
    EXPECT_EQ (countPixels (hovered, hovered.getBounds(), isIcon), 0);
    saveForReview (hovered, "icon-button-hovered");
}

TEST_F (WidgetTest, CheckBoxWithLabelPutsASquareCheckAtTheRightEnd)
{
    CheckBoxWithLabel box;
    box.label.setText ("Snap to grid", juce::dontSendNotification);
    box.setSize (122, 22);

    // The button is as wide as the box is high: 122 - 22 = 100 is its left edge. The label gets
    // the remaining 100 px and is shifted 5 px to the left.
    EXPECT_EQ (box.button.getBounds(), juce::Rectangle<int> (100, 0, 22, 22));
    EXPECT_EQ (box.label.getBounds(), juce::Rectangle<int> (-5, 0, 100, 22));
    EXPECT_TRUE (box.button.getClickingTogglesState());
    EXPECT_TRUE (box.button.background.isValid());
    EXPECT_NE (box.button.getIcon(), nullptr);

    box.button.setToggleState (true, juce::dontSendNotification);
    const auto image = snapshot (box);
    saveForReview (image, "check-box-with-label");
    // The same inner area as in a lone 22 px button, 5 to 16, moved right by the button's offset
    // of 100.
    EXPECT_GT (countPixels (image, { 105, 5, 12, 12 }, [] (juce::Colour c) { return isNear (c, Palette::iconGrey, 10); }), 5);
}

TEST_F (WidgetTest, MenuTextEditorDrawsAShadedFieldAndEscapeDropsFocusKeepingTheText)
{
    juce::Component window;
    window.setSize (120, 40);
    MenuTextEditor field;
    field.setBounds (10, 9, 60, 22);
    window.addAndMakeVisible (field);

    const auto image = snapshot (field);
    saveForReview (image, "menu-text-editor");
    EXPECT_TRUE (coloursMatch (pixelAt (image, 30, 16), Palette::fieldBackground));
    // The shadow falls from the top left: darker under the top edge than above the bottom one.
    EXPECT_LT (pixelAt (image, 30, 1).getBrightness(), pixelAt (image, 30, 20).getBrightness() - 0.02f);
    // The margin of 0.02 demands a visible difference, so that rounding in a flat fill can't pass
    // for a shadow.
    EXPECT_LT (pixelAt (image, 1, 11).getBrightness(), pixelAt (image, 58, 11).getBrightness() - 0.02f);

    DesktopWindow desktop (window);
    field.editor.setText ("128.5");
    // Focus has to be gained first, or the later check that it was lost would pass without Escape
    // doing anything.
    ASSERT_TRUE (giveKeyboardFocus (field.editor));

    pressKeyThroughPeer (window, juce::KeyPress (juce::KeyPress::escapeKey));
    // Messages are pumped until the focus is gone, as the change need not have happened when the
    // key press returns.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! field.editor.hasKeyboardFocus (true); }));
    EXPECT_EQ (field.editor.getText(), "128.5");
}

TEST_F (WidgetTest, ScrollbarButtonDrawsARimAnInnerFillBrighterOnHoverAndItsIconWhereThereIsRoom)
{
    ScrollbarButton button ("Zoom In");
    button.setIcon (zoomInIcon());
    button.setSize (19, 19);
    const auto isIcon = [] (juce::Colour c) { return isNear (c, juce::Colour (0xfff9c8e1), 20); };

    const auto resting = snapshot (button);
    saveForReview (resting, "scrollbar-button");
    // Three samples from the edge inwards in the 19 px button: column 0 is the rim, row 2 is the
    // fill above the icon, and (9, 9) is the icon at the centre.
    EXPECT_TRUE (coloursMatch (pixelAt (resting, 0, 9), Palette::scrollPinkLight));
    EXPECT_TRUE (coloursMatch (pixelAt (resting, 9, 2), Palette::scrollPink));
    EXPECT_TRUE (isIcon (pixelAt (resting, 9, 9)));

    button.setState (juce::Button::buttonOver);
    EXPECT_TRUE (coloursMatch (pixelAt (snapshot (button), 9, 2), Palette::scrollPink.brighter (0.05f)));
    button.setState (juce::Button::buttonDown);
    // Pressing brings back the resting shade; only hovering brightens the fill.
    EXPECT_TRUE (coloursMatch (pixelAt (snapshot (button), 9, 2), Palette::scrollPink));

    // Smaller than the icon's margins: both fills, no icon.
    button.setState (juce::Button::buttonNormal);
    button.setSize (8, 8);
    const auto small = snapshot (button);
    EXPECT_TRUE (coloursMatch (pixelAt (small, 4, 4), Palette::scrollPink));
    // Alpha is forced to opaque before comparing, so partly transparent rim pixels count by their
    // colour alone.
    EXPECT_GT (countPixels (small, small.getBounds(), [] (juce::Colour c) { return isNear (c.withAlpha (1.0f), Palette::scrollPinkLight, 6); }), 4);
    EXPECT_EQ (countPixels (small, small.getBounds(), isIcon), 0);
}

TEST (ErasedScopeGuard, RunsItsFunctionOnceOnResetReplacementOrDestruction)
{
    int runs = 0;
    // Every call makes a new guard, but they all add to the same counter, so the totals below
    // build up through the whole test.
    const auto counting = [&runs] { return kdsp::ErasedScopeGuard ([&runs] { ++runs; }); };

    {
        auto guard = counting();
        EXPECT_TRUE (static_cast<bool> (guard));
    }
    EXPECT_EQ (runs, 1);

    auto guard = counting();
    // Assignment fires the guard being replaced and keeps the new one armed: the count goes from 1
    // to 2, not to 3.
    guard = counting(); // the old function runs first
    EXPECT_EQ (runs, 2);

    // Moving hands the function over without running it. The emptied guard converts to false and
    // its reset does nothing, so the count stays at 2.
    auto moved = std::move (guard);
    EXPECT_FALSE (static_cast<bool> (guard));
    guard.reset();
    EXPECT_EQ (runs, 2);

    moved.reset();
    // The second reset finds the guard already spent, so the two calls together add one run.
    moved.reset();
    EXPECT_EQ (runs, 3);

    auto released = counting();
    // Releasing gives the function up without running it, so the count stays at 3.
    released.release();
    EXPECT_EQ (runs, 3);
}
