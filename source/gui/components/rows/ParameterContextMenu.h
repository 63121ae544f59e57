#pragma once

#include <dsp/DelayLineList.h>
#include <gui/components/widgets/MenuTextEditor.h>
#include <gui/components/widgets/TextButton.h>
#include <model/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

/**
    The menu of one delay point, shown in a call-out box: the tap's delay time in milliseconds,
    its value of each of the row's kinds, "Reset" and "Delete".

    The fields follow the tap, the tempo and the time signature while the menu is open. Return in
    a field applies the fields whose text was edited since they were last filled (an untouched
    field would round the tap's position or value to its one decimal) and closes the menu; the
    buttons act and close it. When the tap goes away, by this menu or any other way, the menu
    closes once and touches nothing more.

    The common part of SingleParameterContextMenu and DualParameterContextMenu, which differ only
    in their kinds. Message thread only; a notification from another thread is handed over to it.
*/
class ParameterContextMenu : public juce::Component
    , public PluginContext::Subscriber
    , public DelayLineList::Subscriber
{
public:
    /**
        What a row hands each of its points: makes the menu of the tap with the given id, sized
        as the row shows it, ready for CallOutBoxCallback::launch.
    */
    using Factory = std::function<std::unique_ptr<juce::Component> (int id)>;

    ~ParameterContextMenu() override;

    void resized() override;

    void onBpmUpdated (double bpm, bool isHostBpm) override;
    void onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature& signature) override;
    void onDelayLineUpdated (int id, const DelayLine* line) override;

    int getId() const noexcept { return id; }
    int getNumValueFields() const noexcept { return static_cast<int> (valueFields.size()); }
    flat::ParameterType getValueType (int index) const { return valueFields.at (static_cast<size_t> (index))->type; }

    juce::TextEditor& getTimeEditor() noexcept { return timeEditor.editor; }
    juce::TextEditor& getValueEditor (int index) { return valueFields.at (static_cast<size_t> (index))->editor.editor; }
    juce::Button& getResetButton() noexcept { return resetButton; }
    juce::Button& getDeleteButton() noexcept { return deleteButton; }

    /** The height the layout takes with a number of value fields: 149 px for one, 187 for two. */
    static constexpr int getLayoutHeight (int numValueFields) noexcept
    {
        return topGap + rowHeight + (numValueFields + 2) * (rowGap + rowHeight);
    }

    static constexpr int defaultWidth = 160;
    static constexpr int maximumFieldLength = 7;
    static constexpr const char* timeCharacters = "0123456789.";
    static constexpr const char* valueCharacters = "-0123456789.";
    static constexpr const char* noBpmText = "No bpm";

protected:
    ParameterContextMenu (PluginContext& context, std::initializer_list<flat::ParameterType> kinds, int id);

private:
    struct ValueField
    {
        flat::ParameterType type;
        juce::Label label;
        MenuTextEditor editor;
        juce::String shownText; // as last filled in from the tap
    };

    void setUpField (MenuTextEditor& field, const char* allowedCharacters);
    void refreshTime();
    void applyValues();
    void resetTap();
    void deleteTap();
    void dismissMenu();
    DelayLineList* getLiveDelayLineList() const;

    static constexpr int topGap = 5;
    static constexpr int rowHeight = 30;
    static constexpr int rowGap = 8;

    const int id;
    TextButton deleteButton { "Delete" };
    TextButton resetButton { "Reset" };
    juce::Label timeLabel;
    MenuTextEditor timeEditor;
    std::vector<std::unique_ptr<ValueField>> valueFields;
    juce::AudioPlayHead::TimeSignature timeSignature;
    double bpm = 120.0;
    double position = 0.0;

    juce::String shownTime; // as last filled in by refreshTime
    bool tapGone = false;
    bool dismissRequested = false;
    // Made on the message thread, so that a notification from another thread may copy it.
    const juce::Component::SafePointer<ParameterContextMenu> safeThis { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterContextMenu)
};
