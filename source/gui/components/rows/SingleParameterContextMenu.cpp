#include "SingleParameterContextMenu.h"

SingleParameterContextMenu::SingleParameterContextMenu (PluginContext& context, flat::ParameterType kind, int id)
    : ParameterContextMenu (context, { kind }, id)
{
}

SingleParameterContextMenu::~SingleParameterContextMenu() = default;
