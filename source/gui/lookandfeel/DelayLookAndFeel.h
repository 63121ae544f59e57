#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's look-and-feel: flat scroll bars, the embedded fonts for text buttons and
    slider text boxes, wrapped tooltips, and call-out boxes that leave their panel and shadow to
    the box itself. One instance per loaded module, shared by every editor.
*/
class DelayLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static DelayLookAndFeel& getInstance();

    // The window's paints, through a renderer that draws whole-pixel images faster
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin, const juce::RectangleList<int>& initialClip) override;

    // ScrollBar
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // Button
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // Label
    juce::Font getLabelFont (juce::Label&) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // CallOutBox
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    /** The tooltip text as both tooltip operations lay it out: 15 px Raleway Medium, wrapped at 400 px. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    static constexpr float maximumTooltipTextWidth = 400.0f;

private:
    DelayLookAndFeel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLookAndFeel)
};
