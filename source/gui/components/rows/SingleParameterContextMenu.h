#pragma once

#include "ParameterContextMenu.h"

/** The menu of a point on a single-kind row: time, the row's value, "Reset" and "Delete". */
class SingleParameterContextMenu : public ParameterContextMenu
{
public:
    SingleParameterContextMenu (PluginContext& context, flat::ParameterType kind, int id);
    ~SingleParameterContextMenu() override;

    /** The menu of a tap on the row of kind, at its default size. */
    static std::unique_ptr<SingleParameterContextMenu> create (PluginContext& context, flat::ParameterType kind, int id);

    /** The factory the row of kind gives its points. The context must outlive it. */
    static Factory makeFactory (PluginContext& context, flat::ParameterType kind);

    /** The size the rows give it (its layout takes 149 px of the height). */
    static constexpr int defaultWidth = ParameterContextMenu::defaultWidth;
    static constexpr int defaultHeight = 150;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleParameterContextMenu)
};
