#pragma once

#include "ParameterContextMenu.h"

/** The menu of a point on a single-kind row: time, the row's value, "Reset" and "Delete". */
class SingleParameterContextMenu : public ParameterContextMenu
{
public:
    SingleParameterContextMenu (PluginContext& context, flat::ParameterType kind, int id);
    ~SingleParameterContextMenu() override;

    /** The size the rows give it (its layout takes 149 px of the height). */
    static constexpr int defaultWidth = ParameterContextMenu::defaultWidth;
    static constexpr int defaultHeight = 150;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleParameterContextMenu)
};
