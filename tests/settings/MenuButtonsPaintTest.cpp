/*
 * Puts two menu buttons into their states by hand, takes a snapshot of each state and compares
 * single pixels with the palette. No window or real mouse is involved: setState supplies the
 * hover. Icons are checked at a pixel the helpers pick by opacity or brightness, so a test needs
 * only the area an icon lies in, not its shape.
 */
#include "SettingsTestSupport.h"

#include <gui/components/widgets/CheckButton.h>
#include <gui/components/widgets/DisplayButton.h>

#include <BinaryData.h>

using namespace testing_support;

namespace
{
/** The pixel of an area that scores highest (the first of them, scanning by rows). */
juce::Point<int> bestPixel (const juce::Image& image, juce::Rectangle<int> area, const std::function<float (juce::Colour)>& score)
{
    // Starting from the top-left with a strict comparison keeps the first of equal pixels. An
    // empty area runs neither loop and gives back its top-left, which then lies outside it.
    juce::Point<int> best = area.getTopLeft();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (score (image.getPixelAt (x, y)) > score (image.getPixelAt (best.x, best.y)))
                best = { x, y };

    return best;
}

juce::Point<int> mostOpaquePixel (const juce::Image& image, juce::Rectangle<int> area)
{
    return bestPixel (image, area, [] (juce::Colour c) { return c.getFloatAlpha(); });
}

juce::Point<int> brightestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    return bestPixel (image, area, [] (juce::Colour c) { return c.getPerceivedBrightness(); });
}
} // namespace

TEST (MenuButtonsPaint, ACheckButtonShowsItsGreyTickOnlyWhenOnAndFillsItselfUnderTheMouse)
{
    DefaultLookAndFeelScope lookAndFeel;
    CheckButton button;
    button.setButtonText ("1/8");
    button.setSize (118, 20);
    const juce::Rectangle<int> tickArea (5, 6, 10, 10);

    auto image = snapshot (button);
    EXPECT_EQ (countVisiblePixels (image, tickArea), 0);
    EXPECT_EQ (pixelAt (image, 1, 1).getAlpha(), 0);

    button.setToggleState (true, juce::dontSendNotification);
    image = snapshot (button);
    // Must hold before the search below: with no tick drawn, mostOpaquePixel would just return the
    // corner (5, 6).
    ASSERT_GT (countVisiblePixels (image, tickArea), 0);
    EXPECT_EQ (countVisiblePixels (image, { 0, 0, 5, 20 }), 0) << "the tick stays in its area";
    // The most opaque pixel is the one least thinned by antialiasing, and its remaining
    // transparency is dropped so that only the colour is compared.
    const auto tick = mostOpaquePixel (image, tickArea);
    EXPECT_TRUE (coloursMatch (pixelAt (image, tick.x, tick.y).withAlpha (1.0f), Palette::iconGrey, 3));

    // Under the mouse: the whole button filled, the tick brighter.
    button.setState (juce::Button::buttonOver);
    image = snapshot (button);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 1, 1), Palette::buttonBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 117, 19), Palette::buttonBackground));
    // The fill now lies behind the tick, so brightness rather than opacity picks the tick out.
    const auto hoverTick = brightestPixel (image, tickArea);
    EXPECT_GT (pixelAt (image, hoverTick.x, hoverTick.y).getPerceivedBrightness(), Palette::iconGrey.getPerceivedBrightness() * 0.9f);
}

TEST (MenuButtonsPaint, ADisplayButtonDimsItsArrowToSixtyPercentUnlessTheMouseIsOverIt)
{
    DefaultLookAndFeelScope lookAndFeel;
    DisplayButton button ("Input configuration");
    button.setButtonText ("Stereo");
    button.setIcon (juce::Drawable::createFromImageData (BinaryData::down_arrow_svg, (size_t) BinaryData::down_arrow_svgSize));
    ASSERT_NE (button.getIcon(), nullptr);
    // The arrow's place follows from this size: 214 - 15 - 14 = 185 across, and 5 + 14 + 5 = 24
    // down.
    button.setSize (214, 24);

    // The arrow lies in a 14 x 14 square 15 px from the right end, 5 px from the top.
    const juce::Rectangle<int> arrowArea (185, 5, 14, 14);

    button.setState (juce::Button::buttonOver);
    const auto over = snapshot (button);
    button.setState (juce::Button::buttonNormal);
    const auto normal = snapshot (button);

    // Found in the hover image, where the arrow is strongest, and reused for the normal one so
    // that both read the same spot of the arrow.
    const auto p = brightestPixel (over, arrowArea);
    const auto full = pixelAt (over, p.x, p.y);
    ASSERT_GT (full.getPerceivedBrightness(), Palette::fieldBackground.getPerceivedBrightness() + 0.3f) << "the arrow is drawn";
    // Sixty percent of the way from field to arrow: a channel of 40 in the field and 240 in the
    // full arrow should read about 160.
    EXPECT_TRUE (coloursMatch (pixelAt (normal, p.x, p.y), Palette::fieldBackground.interpolatedWith (full, 0.6f), 3));

    // The field itself, away from its inner shadow, is the same in both states.
    EXPECT_TRUE (coloursMatch (pixelAt (normal, 170, 18), Palette::fieldBackground));
    EXPECT_TRUE (coloursMatch (pixelAt (over, 170, 18), Palette::fieldBackground));
}
