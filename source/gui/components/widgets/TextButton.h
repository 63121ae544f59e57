#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A flat text button: no fill at rest, a filled background and white text while hovered or
    pressed. Owners adjust the three public fields after construction.
*/
class TextButton : public juce::Button
{
public:
    explicit TextButton (const juce::String& name);
    ~TextButton() override;

    juce::Font font;
    int textIndent = 10; // cut from the left before the text
    juce::Justification justification { juce::Justification::centredLeft };

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButton)
};
