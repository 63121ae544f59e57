/*
 * Holds one panel rectangle and paints three image slices into it, leaving the rest of the
 * component unpainted. A subclass sets the rectangle through setPanelArea, and paint reads it on
 * the next redraw.
 */
#include "PopupMenuBase.h"

#include <gui/lookandfeel/Palette.h>

#include <BinaryData.h>

PopupMenuBase::Rectangle::Rectangle() = default;
PopupMenuBase::Rectangle::~Rectangle() = default;

void PopupMenuBase::Rectangle::paint (juce::Graphics& g)
{
    g.fillAll (Palette::menuSeparator);
}

PopupMenuBase::PopupMenuBase()
    : topImage (juce::ImageCache::getFromMemory (BinaryData::menu_background_top_png, BinaryData::menu_background_top_pngSize)),
      middleImage (juce::ImageCache::getFromMemory (BinaryData::menu_background_middle_png, BinaryData::menu_background_middle_pngSize)),
      bottomImage (juce::ImageCache::getFromMemory (BinaryData::menu_background_bottom_png, BinaryData::menu_background_bottom_pngSize))
{
}

PopupMenuBase::~PopupMenuBase() = default;

void PopupMenuBase::setPanelArea (juce::Rectangle<int> area)
{
    // Both the old and the new place need repainting, or the panel would leave its former picture
    // behind; an unchanged area costs no redraw.
    if (area != panelArea)
    {
        repaint (panelArea);
        panelArea = area;
        repaint (panelArea);
    }
}

// The rounded top and bottom keep their height; only the middle slice stretches with the panel.
void PopupMenuBase::paint (juce::Graphics& g)
{
    const auto area = panelArea.toFloat();
    // The slices share what height there is: at 100 px they get 18, 58 and 24, at 30 px the top
    // keeps 18, the bottom 12 and the middle nothing.
    const auto top = juce::jmin (area.getHeight(), 18.0f);
    const auto rest = area.getHeight() - top;
    const auto bottom = juce::jmin (rest, 24.0f);

    g.drawImage (topImage, { area.getX(), area.getY(), area.getWidth(), top });
    g.drawImage (bottomImage, { area.getX(), area.getY() + top + rest - bottom, area.getWidth(), bottom });
    g.drawImage (middleImage, { area.getX(), area.getY() + top, area.getWidth(), rest - bottom });
}
