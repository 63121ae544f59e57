#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A small rounded button with an icon, in the scroll bar's colours; used for zooming. */
class ScrollbarButton : public juce::Button
{
public:
    explicit ScrollbarButton (const juce::String& name);
    ~ScrollbarButton() override;

    /** Takes the icon, which keeps its own colours; replaces (and deletes) the previous one. */
    void setIcon (std::unique_ptr<juce::Drawable> newIcon);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollbarButton)
};
