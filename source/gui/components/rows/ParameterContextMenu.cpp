#include "ParameterContextMenu.h"

#include <gui/lookandfeel/DelayLookAndFeel.h>
#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>
#include <juce/gui/MessageThreadHandover.h>
#include <model/ParameterTypes.h>

#include <cmath>
#include <optional>

namespace
{
void setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (getRalewayMediumFont (-1.0f));
    label.setColour (juce::Label::textColourId, Palette::textGrey);
    label.setJustificationType (juce::Justification::centredLeft);
}

/** A label and its field side by side: the field in the rightmost 70 px less 5, the label in the rest less 5 on the left. */
void layOutRow (juce::Rectangle<int> row, juce::Label& label, MenuTextEditor& field)
{
    field.setBounds (row.removeFromRight (70).withTrimmedRight (5));
    label.setBounds (row.withTrimmedLeft (5));
}
} // namespace

ParameterContextMenu::ParameterContextMenu (PluginContext& context, std::initializer_list<flat::ParameterType> kinds, int idIn)
    : id (idIn)
{
    setLookAndFeel (&DelayLookAndFeel::getInstance());

    for (auto* button : { &deleteButton, &resetButton })
    {
        button->setButtonText (button->getName());
        addAndMakeVisible (*button);
    }

    deleteButton.onClick = [this] { deleteTap(); };
    resetButton.onClick = [this] { resetTap(); };

    setUpLabel (timeLabel, "Time (ms)");
    addAndMakeVisible (timeLabel);
    setUpField (timeEditor, timeCharacters);

    for (const auto kind : kinds)
    {
        auto& field = *valueFields.emplace_back (std::make_unique<ValueField>());
        field.type = kind;
        setUpLabel (field.label, getParameterDisplayName (kind));
        addAndMakeVisible (field.label);
        setUpField (field.editor, valueCharacters);
    }

    // Each subscription replays at once: the tempo and signature fill the time field, then the
    // tap, if it is there, fills every field.
    tapGone = true;
    PluginContext::Subscriber::subscribe (context);
    DelayLineList::Subscriber::subscribe (context.getDelayLineList());
}

ParameterContextMenu::~ParameterContextMenu()
{
    setLookAndFeel (nullptr);
}

void ParameterContextMenu::setUpField (MenuTextEditor& field, const char* allowedCharacters)
{
    field.editor.onReturnKey = [this] {
        applyValues();
        dismissMenu();
    };
    field.editor.setSelectAllWhenFocused (true);
    field.editor.setInputRestrictions (maximumFieldLength, allowedCharacters);
    addAndMakeVisible (field);
}

void ParameterContextMenu::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (topGap);
    layOutRow (area.removeFromTop (rowHeight), timeLabel, timeEditor);

    for (auto& field : valueFields)
    {
        area.removeFromTop (rowGap);
        layOutRow (area.removeFromTop (rowHeight), field->label, field->editor);
    }

    area.removeFromTop (rowGap);
    resetButton.setBounds (area.removeFromTop (rowHeight));
    area.removeFromTop (rowGap);
    deleteButton.setBounds (area.removeFromTop (rowHeight));
}

//==============================================================================
void ParameterContextMenu::onBpmUpdated (double newBpm, bool isHostBpm)
{
    if (kdsp::postUnlessOnMessageThread (safeThis, [newBpm, isHostBpm] (ParameterContextMenu& m) { m.onBpmUpdated (newBpm, isHostBpm); }))
        return;

    bpm = newBpm;
    refreshTime();
}

void ParameterContextMenu::onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature& signature)
{
    if (kdsp::postUnlessOnMessageThread (safeThis, [signature] (ParameterContextMenu& m) { m.onTimeSignatureUpdated (signature); }))
        return;

    timeSignature = signature;
    refreshTime();
}

void ParameterContextMenu::onDelayLineUpdated (int tapId, const DelayLine* line)
{
    if (tapId != id)
        return;

    // The line may be gone by the time the message thread runs: look it up again there.
    if (kdsp::postUnlessOnMessageThread (safeThis, [tapId] (ParameterContextMenu& m) {
            auto* list = m.getLiveDelayLineList();
            m.onDelayLineUpdated (tapId, list != nullptr ? list->findDelayLine (tapId) : nullptr);
        }))
    {
        return;
    }

    if (line == nullptr)
    {
        tapGone = true;
        dismissMenu();
        return;
    }

    tapGone = false;
    position = line->getPosition();

    for (auto& field : valueFields)
    {
        field->editor.editor.setText (line->getValueText (field->type), false);
        field->shownText = field->editor.editor.getText();
    }

    refreshTime();
}

// The fields are filled without a change message: nothing listens for one, and JUCE's text
// editor re-applies a text set with one from a posted message, which would undo what the user
// typed before that message arrived.
void ParameterContextMenu::refreshTime()
{
    auto& editor = timeEditor.editor;

    // Also catches a tempo that is no number at all.
    if (! (bpm >= 1.0))
    {
        editor.setText (noBpmText, false);
        editor.setEnabled (false);
    }
    else
    {
        editor.setEnabled (true);
        editor.setText (juce::String (DelayLine::positionToMilliseconds (position, bpm, timeSignature), 1), false);
    }

    shownTime = editor.getText();
}

//==============================================================================
DelayLineList* ParameterContextMenu::getLiveDelayLineList() const
{
    auto* context = getPluginContext();
    return context != nullptr ? &context->getDelayLineList() : nullptr;
}

void ParameterContextMenu::applyValues()
{
    auto* list = getLiveDelayLineList();

    if (tapGone || list == nullptr)
        return;

    std::optional<double> newPosition;
    const auto timeText = timeEditor.editor.getText();

    // At exactly 1 bpm the time shows but is not applied.
    if (bpm > 1.0 && timeText != shownTime)
    {
        // A text that is no number reads as 0 ms, bar 0.
        const auto bars = DelayLine::millisecondsToPosition (timeText.getDoubleValue(), bpm, timeSignature);

        if (std::isfinite (bars))
            newPosition = bars;
    }

    std::vector<std::pair<flat::ParameterType, juce::String>> editedValues;

    for (auto& field : valueFields)
        if (const auto text = field->editor.editor.getText(); text != field->shownText)
            editedValues.emplace_back (field->type, text);

    // Only the last edit notifies, so the rows and this menu hear once and see every change.
    if (newPosition.has_value())
        list->setPosition (id, *newPosition, editedValues.empty());

    for (size_t i = 0; i < editedValues.size(); ++i)
        list->setTextValue (id, editedValues[i].first, editedValues[i].second, i + 1 == editedValues.size());
}

void ParameterContextMenu::resetTap()
{
    if (auto* list = getLiveDelayLineList(); list != nullptr && ! tapGone)
        for (auto& field : valueFields)
            list->resetDelayLineParameter (id, field->type);

    dismissMenu();
}

void ParameterContextMenu::deleteTap()
{
    // The removal tells this menu, which asks its box to close; the second ask changes nothing.
    if (auto* list = getLiveDelayLineList(); list != nullptr && ! tapGone)
        list->removeDelayLine (id);

    dismissMenu();
}

void ParameterContextMenu::dismissMenu()
{
    if (dismissRequested)
        return;

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        dismissRequested = true;
        box->dismiss();
    }
}
