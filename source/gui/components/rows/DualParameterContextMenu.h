#pragma once

#include "ParameterContextMenu.h"

/**
    The menu of a point or connector on the high-/low-pass row: time, both cut-offs, "Reset"
    (of both) and "Delete".
*/
class DualParameterContextMenu : public ParameterContextMenu
{
public:
    DualParameterContextMenu (PluginContext& context, flat::ParameterType firstKind, flat::ParameterType secondKind, int id);
    ~DualParameterContextMenu() override;

    /** The menu of a tap on the dual row, at its default size. */
    static std::unique_ptr<DualParameterContextMenu> create (PluginContext& context, flat::ParameterType firstKind, flat::ParameterType secondKind, int id);

    /** The factory the dual row gives its points and connectors. The context must outlive it. */
    static Factory makeFactory (PluginContext& context, flat::ParameterType firstKind, flat::ParameterType secondKind);

    /** The size the dual row gives it: as high as its layout, so that "Delete" shows. */
    static constexpr int defaultWidth = ParameterContextMenu::defaultWidth;
    static constexpr int defaultHeight = getLayoutHeight (2);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualParameterContextMenu)
};
