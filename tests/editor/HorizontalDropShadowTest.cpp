/*
 * Paints the shadow strip into a clear off-screen image and reads one middle column, to check that
 * its alpha fades downwards and that mouse clicks pass through.
 */
#include <gui/components/widgets/HorizontalDropShadow.h>

#include <gtest/gtest.h>

TEST (HorizontalDropShadow, DarkestAtTheTopAndClearAtTheBottomWithoutTakingClicks)
{
    HorizontalDropShadow shadow;
    shadow.setSize (100, 8);

    juce::Image image (juce::Image::ARGB, 100, 8, true);
    {
        juce::Graphics g (image);
        shadow.paintEntireComponent (g, false);
    }

    const auto top = image.getPixelAt (50, 0).getAlpha();
    const auto bottom = image.getPixelAt (50, 7).getAlpha();

    // Alpha runs from 0 to 255, so this is about 20 to 24 percent opaque.
    EXPECT_GE (top, 50);
    EXPECT_LE (top, 60);
    EXPECT_LE (bottom, 3);

    for (int y = 1; y < 8; ++y)
        EXPECT_LE (image.getPixelAt (50, y).getAlpha(), image.getPixelAt (50, y - 1).getAlpha());

    // It overlaps the ruler and the column below the header: their clicks must pass through.
    bool clicks = true, childClicks = true;
    shadow.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
}
