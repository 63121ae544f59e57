/*
 * Paints a rounded tile at the fixed panel area and turns a press elsewhere in the overlay into
 * onClickOutside, if that is set.
 */
#include "MenuViewStandIn.h"

#include <gui/lookandfeel/Palette.h>

MenuViewStandIn::MenuViewStandIn (PluginContext&) {}

MenuViewStandIn::~MenuViewStandIn() = default;

void MenuViewStandIn::paint (juce::Graphics& g)
{
    g.setColour (Palette::tileBackground);
    g.fillRoundedRectangle (getPanelArea().toFloat(), 6.0f);
}

void MenuViewStandIn::mouseDown (const juce::MouseEvent& e)
{
    if (! getPanelArea().contains (e.getPosition()) && onClickOutside != nullptr)
        onClickOutside();
}
