#pragma once

#include "PopupMenuBase.h"
#include "widgets/CheckButton.h"

#include <model/PluginContext.h>

/**
    The grid's division and note type, as two groups of ticked entries. The menu covers the whole
    settings view that opens it; its panel lies beside the settings panel, at the position that
    view gives it. The ticks follow the context's grid settings.
*/
class DivisionMenu : public PopupMenuBase
    , public PluginContext::Subscriber
{
public:
    explicit DivisionMenu (PluginContext& context);
    ~DivisionMenu() override;

    void resized() override;

    /** The panel's top-left corner in this menu's coordinates. */
    void setPanelPosition (juce::Point<int> topLeft);

    static constexpr juce::Point<int> defaultPanelPosition { 678, 96 };
    static constexpr int panelWidth = 162;
    static constexpr int panelHeight = 336;

    /** "1 bar" for 1, else "1/" and the division. */
    static juce::String getDivisionText (int division);

    /** The note type's name, or an empty text for a value outside the enumeration. */
    static juce::String getNoteTypeText (flat::NoteType noteType);

    const juce::OwnedArray<CheckButton>& getDivisionButtons() const noexcept { return divisionButtons; }
    const juce::OwnedArray<CheckButton>& getNoteTypeButtons() const noexcept { return noteTypeButtons; }

private:
    void onGridSettingsUpdated (const flat::GridSettingsT& settings) override;
    void updateGridSettings (const std::function<void (flat::GridSettingsT&)>& edit);

    juce::OwnedArray<CheckButton> divisionButtons;
    juce::OwnedArray<CheckButton> noteTypeButtons;
    PopupMenuBase::Rectangle separator;
    juce::Point<int> panelPosition { defaultPanelPosition };

    static constexpr std::array<flat::NoteType, 3> noteTypes { flat::NoteType::Normal, flat::NoteType::Dotted, flat::NoteType::Triplet };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DivisionMenu)
};
