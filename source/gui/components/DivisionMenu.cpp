/*
 * Shows the grid's division and note type as two radio groups and sends each click to the plugin
 * context as an edit of its grid settings. The ticks are set in onGridSettingsUpdated from the
 * settings that the context reports. That method finds buttons by index, so they must be created
 * in the order of divisionSteps and noteTypes.
 */
#include "DivisionMenu.h"

namespace
{
// Both groups have the same parent, and JUCE switches off siblings that share a radio group id, so
// the two ids must differ.
constexpr int divisionGroup = 555;
constexpr int noteTypeGroup = 999;
} // namespace

DivisionMenu::DivisionMenu (PluginContext& context)
{
    for (const auto division : PluginContext::divisionSteps)
    {
        auto* button = divisionButtons.add (new CheckButton());
        button->setRadioGroupId (divisionGroup, juce::sendNotification);
        button->setButtonText (getDivisionText (division));
        button->onClick = [this, division] { updateGridSettings ([division] (flat::GridSettingsT& s) { s.division = division; }); };
        addAndMakeVisible (button);
    }

    for (const auto noteType : noteTypes)
    {
        auto* button = noteTypeButtons.add (new CheckButton());
        button->setRadioGroupId (noteTypeGroup, juce::sendNotification);
        button->setButtonText (getNoteTypeText (noteType));
        button->onClick = [this, noteType] { updateGridSettings ([noteType] (flat::GridSettingsT& s) { s.noteType = noteType; }); };
        addAndMakeVisible (button);
    }

    addAndMakeVisible (separator);
    // Comes last because onGridSettingsUpdated indexes both button arrays, which must be filled
    // before a report arrives.
    subscribe (context);
}

DivisionMenu::~DivisionMenu() = default;

juce::String DivisionMenu::getDivisionText (int division)
{
    return division == 1 ? juce::String ("1 bar") : "1/" + juce::String (division);
}

juce::String DivisionMenu::getNoteTypeText (flat::NoteType noteType)
{
    switch (noteType)
    {
        case flat::NoteType::Normal: return "Normal";
        case flat::NoteType::Dotted: return "Dotted";
        case flat::NoteType::Triplet: return "Triplet";
    }

    return {};
}

void DivisionMenu::setPanelPosition (juce::Point<int> topLeft)
{
    if (topLeft != panelPosition)
    {
        panelPosition = topLeft;
        // Called by hand, since a new panel position leaves this component's own bounds as they
        // are.
        resized();
    }
}

void DivisionMenu::updateGridSettings (const std::function<void (flat::GridSettingsT&)>& edit)
{
    if (auto* context = getPluginContext())
        context->updateGridSettings (edit);
}

void DivisionMenu::onGridSettingsUpdated (const flat::GridSettingsT& settings)
{
    // Setting the ticks without notification keeps them from running onClick and editing the
    // settings again. A division that is not among the steps leaves the whole group unticked.
    for (size_t i = 0; i < PluginContext::divisionSteps.size(); ++i)
        divisionButtons[(int) i]->setToggleState (PluginContext::divisionSteps[i] == settings.division, juce::dontSendNotification);

    for (size_t i = 0; i < noteTypes.size(); ++i)
        noteTypeButtons[(int) i]->setToggleState (noteTypes[i] == settings.noteType, juce::dontSendNotification);
}

void DivisionMenu::resized()
{
    setPanelArea ({ panelPosition.x, panelPosition.y, panelWidth, panelHeight });

    // A column inside the panel; every height and gap is cut to what is left of it.
    const auto x = panelPosition.x + 22;
    const auto width = 118;
    auto y = panelPosition.y + 16;
    auto available = 298;

    // Cuts the wanted height from what is left: with 5 px left, take (20) returns a height of 5
    // and the next call a height of 0.
    const auto take = [&] (int wanted) {
        const auto taken = juce::jmin (available, wanted);
        available -= taken;
        const auto top = y;
        y += taken;
        return std::pair { top, taken };
    };

    const auto placeButtons = [&] (juce::OwnedArray<CheckButton>& buttons) {
        for (auto* button : buttons)
        {
            const auto [top, height] = take (20);
            button->setBounds (x, top, width, height);
            take (8);
        }
    };

    placeButtons (divisionButtons);
    // Adds to the 8 px left after the last button, which makes 16 px above the line, as below it.
    take (8);
    const auto [separatorTop, separatorHeight] = take (1);
    separator.setBounds (x, separatorTop, width, separatorHeight);
    take (16);
    placeButtons (noteTypeButtons);
}
