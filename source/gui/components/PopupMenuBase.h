#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A menu panel drawn from three stretched slices (top, middle, bottom) over an otherwise
    transparent component. Subclasses cover a larger area (the whole main view, for the settings
    menu) and place the panel in it; presses outside the panel area close the menu.
*/
class PopupMenuBase : public juce::Component
{
public:
    /** A one-pixel separator line between groups of rows. */
    class Rectangle : public juce::Component
    {
    public:
        Rectangle();
        ~Rectangle() override;

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rectangle)
    };

    PopupMenuBase();
    ~PopupMenuBase() override;

    void paint (juce::Graphics& g) override;

    /** Where the panel lies, in this component's coordinates; empty until the subclass lays it out. */
    juce::Rectangle<int> getPanelArea() const noexcept { return panelArea; }

protected:
    void setPanelArea (juce::Rectangle<int> area);

private:
    juce::Image topImage, middleImage, bottomImage;
    juce::Rectangle<int> panelArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenuBase)
};
