#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The 70-pixel bar at the top of the editor: its background, the maker's logo and the area to
    the right of the logo, which subclasses fill.

    Holding the logo for a second opens the hidden diagnostics menu; the logo never clicks.
*/
class HeaderView : public juce::Component
{
public:
    /**
        A drawable button that only measures how long it is held. Its mouse handling replaces the
        button's own, so it never shows a pressed state, never toggles and never clicks.
    */
    class LongPressDrawableButton : public juce::DrawableButton
        , private juce::Timer
    {
    public:
        static constexpr int longPressMilliseconds = 1000;

        LongPressDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style);

        /** Called once per press held for longPressMilliseconds, wherever the pointer went meanwhile. */
        void setOnLongPress (std::function<void()> callback);

        /** Whether a press is being timed. */
        bool isMeasuringPress() const noexcept { return isTimerRunning(); }

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        /** Does nothing: the button's own drag handling would show it pressed while the pointer is over it. */
        void mouseDrag (const juce::MouseEvent& e) override;

    private:
        void timerCallback() override;

        std::function<void()> onLongPress;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LongPressDrawableButton)
    };

    HeaderView();
    ~HeaderView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The part right of the logo, as laid out by the last resized. */
    const juce::Rectangle<int>& getContentArea() const noexcept { return contentArea; }

    LongPressDrawableButton& getLogoButton() noexcept { return logoButton; }

    static const juce::String greetingTooltip;

private:
    LongPressDrawableButton logoButton;
    juce::Rectangle<int> contentArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderView)
};
