#pragma once

#include <gui/lookandfeel/ShadowRenderer.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A one-line text field on a dark rounded background with an inner shadow. The editor is
    public: owners set its text, input restrictions and callbacks. Escape gives the keyboard
    focus away and keeps the text.
*/
class MenuTextEditor : public juce::Component
{
public:
    MenuTextEditor();
    ~MenuTextEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor editor { juce::String(), 0 };

private:
    juce::Path outline;
    ShadowRenderer innerShadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuTextEditor)
};
