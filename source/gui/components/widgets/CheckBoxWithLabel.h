#pragma once

#include <juce/gui/IconButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A label with a check box at its right end. Owners set the label's text, the tooltips, the
    button's onClick and its toggle-state value.
*/
class CheckBoxWithLabel : public juce::Component
{
public:
    CheckBoxWithLabel();
    ~CheckBoxWithLabel() override;

    void resized() override;

    juce::Label label;
    kdsp::IconButton button;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckBoxWithLabel)
};
