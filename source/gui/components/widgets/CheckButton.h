#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A menu entry that toggles on click: a check mark at the left when on, the text to its right. */
class CheckButton : public juce::Button
{
public:
    CheckButton();
    ~CheckButton() override;

    const juce::Drawable* getIcon() const noexcept { return icon.get(); }
    const juce::Drawable* getHoverIcon() const noexcept { return hoverIcon.get(); }

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> hoverIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckButton)
};
