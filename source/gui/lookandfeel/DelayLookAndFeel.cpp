/*
 * Sets its colours once in the constructor and then answers JUCE's drawing and sizing callbacks. A
 * tooltip takes two of them: getTooltipBounds sizes the window from the laid-out text, and
 * drawTooltip lays the same text out again inside it, so their margins have to change together.
 * createGraphicsContext supplies the renderer that BlendingRenderer::drawImageAt looks for when it
 * paints an image.
 */
#include "DelayLookAndFeel.h"

#include "BlendingRenderer.h"
#include "Fonts.h"
#include "Palette.h"

DelayLookAndFeel& DelayLookAndFeel::getInstance()
{
    // Built on the first call, so its colours are set before any caller can use it.
    static DelayLookAndFeel instance;
    return instance;
}

std::unique_ptr<juce::LowLevelGraphicsContext> DelayLookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin, const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<BlendingRenderer> (imageToRenderOn, origin, initialClip);
}

DelayLookAndFeel::DelayLookAndFeel()
{
    setColour (juce::ScrollBar::trackColourId, Palette::scrollbarTrack);
    setColour (juce::ScrollBar::thumbColourId, Palette::scrollbarThumb);
    setColour (juce::ScrollBar::backgroundColourId, Palette::scrollbarTrack);
    // Image buttons draw no background behind their "on" image.
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::headerBackground);
    setColour (juce::TooltipWindow::outlineColourId, Palette::background);
    setColour (juce::TooltipWindow::textColourId, Palette::tooltipText);
}

void DelayLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    const auto colour = (isMouseOver || isMouseDown) ? Palette::scrollPink.brighter (0.05f) : Palette::scrollPink;

    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, y + thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (x + thumbStartPosition, y, thumbSize, height);
    // The thumb is inset by 2 px on every side, so the default 12 px bar shows one 8 px thick. A
    // thumb of 4 px or less in either direction shrinks to nothing and is not drawn.
    const auto shrunk = juce::Rectangle<int> (thumb.getX() + 2, thumb.getY() + 2, juce::jmax (0, thumb.getWidth() - 4), juce::jmax (0, thumb.getHeight() - 4));

    if (shrunk.isEmpty())
        return;

    g.setColour (colour);
    g.fillRoundedRectangle (shrunk.toFloat(), 3.0f);
}

int DelayLookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

juce::Font DelayLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getRobotoBoldFont (0.0f);
}

juce::Font DelayLookAndFeel::getLabelFont (juce::Label& label)
{
    // A slider's text box is a label whose parent is the slider.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return getRalewayBoldFont (0.0f);

    // Every other label keeps the font its owner gave it.
    return label.getFont();
}

juce::TextLayout DelayLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.append (text, getRalewayMediumFont (-1.0f), colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, maximumTooltipTextWidth);
    return layout;
}

juce::Rectangle<int> DelayLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // The colour has no effect on the size, so any will do for measuring.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // With the later expansion by 4 px a side, the window is about 22 px wider and 14 px taller
    // than the text. drawTooltip takes back 16 and 12, which leaves the text a few pixels to
    // spare.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // The tip opens towards the middle of the parent area. With the centre at 800, the mouse at
    // 1000 and w = 200, x becomes 1000 - 212 = 788, and the expansion moves the left edge to 784.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).expanded (4).constrainedWithin (parentArea);
}

void DelayLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 4.0f);

    const auto layout = layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId));
    // The text area's size is held at zero or more, so a window smaller than its margins gives an
    // empty area rather than a negative one.
    layout.draw (g, juce::Rectangle<int> (8, 6, juce::jmax (0, width - 16), juce::jmax (0, height - 12)).toFloat());
}

void DelayLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&)
{
    // The editor's call-out box paints its own panel and shadow.
}

int DelayLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return 0;
}

float DelayLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 0.0f;
}
