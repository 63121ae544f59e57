#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kdsp
{
/**
    A button that draws a recoloured icon over an optional background image.

    setIcon reads SVG (or image) data and makes two copies of it with every pure white
    (0xffffffff) replaced: one in iconColour, one in iconColour brightened by 0.4 for hovering.
    Set iconColour before setIcon. A button that toggles on click and is off shows only its
    background, so it works as a check box.
*/
class IconButton : public juce::Button
{
public:
    IconButton();
    ~IconButton() override;

    /** Builds the icons from the data; data that is neither an image nor SVG keeps the current icons. */
    void setIcon (const void* svgData, size_t numBytes);

    const juce::Drawable* getIcon() const noexcept { return icon.get(); }
    const juce::Drawable* getHoverIcon() const noexcept { return hoverIcon.get(); }

    static constexpr juce::uint32 defaultIconColour = 0xff91979b;

    /** Drawn stretched over the whole button; a null image draws nothing. */
    juce::Image background;

    /** Replaces white in the icon; read by setIcon only. */
    juce::Colour iconColour { defaultIconColour };

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> hoverIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace kdsp
