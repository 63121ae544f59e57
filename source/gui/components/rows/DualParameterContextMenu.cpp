/*
 * Builds the menu for a tap that has two values in one row: the constructor hands both kinds to
 * the general menu, and the factory puts off creation until a tap id is known.
 */
#include "DualParameterContextMenu.h"

DualParameterContextMenu::DualParameterContextMenu (PluginContext& context, flat::ParameterType firstKind, flat::ParameterType secondKind, int id)
    : ParameterContextMenu (context, { firstKind, secondKind }, id)
{
}

DualParameterContextMenu::~DualParameterContextMenu() = default;

std::unique_ptr<DualParameterContextMenu> DualParameterContextMenu::create (PluginContext& context, flat::ParameterType firstKind, flat::ParameterType secondKind, int id)
{
    auto menu = std::make_unique<DualParameterContextMenu> (context, firstKind, secondKind, id);
    menu->setSize (defaultWidth, defaultHeight);
    return menu;
}

ParameterContextMenu::Factory DualParameterContextMenu::makeFactory (PluginContext& context, flat::ParameterType firstKind, flat::ParameterType secondKind)
{
    // The kinds are copied into the lambda; only the context is held by reference.
    return [&context, firstKind, secondKind] (int id) -> std::unique_ptr<juce::Component> { return create (context, firstKind, secondKind, id); };
}
