/*
 * Builds the context menu for one tap and one parameter kind, passing the base a list with just
 * that kind. The factory makes a new menu for each id it is called with, and the caller owns it.
 */
#include "SingleParameterContextMenu.h"

SingleParameterContextMenu::SingleParameterContextMenu (PluginContext& context, flat::ParameterType kind, int id)
    : ParameterContextMenu (context, { kind }, id)
{
}

SingleParameterContextMenu::~SingleParameterContextMenu() = default;

std::unique_ptr<SingleParameterContextMenu> SingleParameterContextMenu::create (PluginContext& context, flat::ParameterType kind, int id)
{
    auto menu = std::make_unique<SingleParameterContextMenu> (context, kind, id);
    menu->setSize (defaultWidth, defaultHeight);
    return menu;
}

ParameterContextMenu::Factory SingleParameterContextMenu::makeFactory (PluginContext& context, flat::ParameterType kind)
{
    return [&context, kind] (int id) -> std::unique_ptr<juce::Component> { return create (context, kind, id); };
}
