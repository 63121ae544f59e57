#include "SecretMenu.h"

#include "RootView.h"

kdsp::DiagnosticsFile::Options SecretMenu::getDefaultOptions()
{
    return kdsp::DiagnosticsFile::Options::getDefault();
}

ContextMenu* SecretMenu::show (juce::Component& anchor, OptionsFactory makeOptions)
{
    return showInside<RootView> (anchor, std::move (makeOptions));
}

SecretMenu::SecretMenu (OptionsFactory makeOptions) : optionsFactory (std::move (makeOptions))
{
    generateButton.setButtonText (generateButton.getName());
    generateButton.onClick = [this] {
        saveDiagnosticsFile();
        dismissCallOutBox();
    };
    addAndMakeVisible (generateButton);
}

SecretMenu::~SecretMenu() = default;

void SecretMenu::setOptionsFactory (OptionsFactory makeOptions)
{
    optionsFactory = std::move (makeOptions);
}

void SecretMenu::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (5);
    generateButton.setBounds (area.removeFromTop (30));
}

void SecretMenu::saveDiagnosticsFile() const
{
    // The file keeps itself until its dialogs are done: nothing here holds it.
    kdsp::DiagnosticsFile::save (optionsFactory ? optionsFactory() : getDefaultOptions());
}

void SecretMenu::dismissCallOutBox()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
