#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A clickable value box of a menu row: a background image with a label over it. A press with
    any button, on the box or on its label, calls onClick.
*/
class MenuLabel : public juce::Component
{
public:
    MenuLabel();
    ~MenuLabel() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onClick;
    juce::Image background;
    juce::Label label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuLabel)
};
