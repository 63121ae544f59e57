#include "DualParameterContextMenu.h"

DualParameterContextMenu::DualParameterContextMenu (PluginContext& context, flat::ParameterType firstKind, flat::ParameterType secondKind, int id)
    : ParameterContextMenu (context, { firstKind, secondKind }, id)
{
}

DualParameterContextMenu::~DualParameterContextMenu() = default;
