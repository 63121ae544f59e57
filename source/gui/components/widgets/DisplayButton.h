#pragma once

#include <gui/lookandfeel/ShadowRenderer.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A button that shows a current choice on a dark rounded field with an inner shadow, with an
    icon (a down arrow) at its right end that dims unless the mouse is over the button.
*/
class DisplayButton : public juce::Button
{
public:
    explicit DisplayButton (const juce::String& name);
    ~DisplayButton() override;

    void resized() override;

    void setIcon (std::unique_ptr<juce::Drawable> newIcon);
    const juce::Drawable* getIcon() const noexcept { return icon.get(); }

    juce::Font font;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Path outline;
    ShadowRenderer innerShadow;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayButton)
};
