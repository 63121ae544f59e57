/*
 * Opens a one-button menu in a call-out box and turns a click into a diagnostics save. The save is
 * started in a list owned by the root view, so it does not depend on the menu's life. The options
 * are made at the click, not when the menu opens.
 */
#include "SecretMenu.h"

#include "DialogParent.h"
#include "RootView.h"

kdsp::DiagnosticsFile::Options SecretMenu::getDefaultOptions()
{
    return kdsp::DiagnosticsFile::Options::getDefault();
}

ContextMenu* SecretMenu::show (juce::Component& anchor, OptionsFactory makeOptions)
{
    // Inside an editor the dialog parent is its root view, which holds the saves.
    auto* root = dynamic_cast<RootView*> (findDialogParent (anchor));

    // An anchor outside a root view has no list to save into.
    if (root == nullptr)
        return nullptr;

    return showInside<RootView> (anchor, root->getDiagnosticsFiles(), std::move (makeOptions));
}

SecretMenu::SecretMenu (kdsp::DiagnosticsFileList& saves, OptionsFactory makeOptions)
    : diagnosticsFiles (saves),
      optionsFactory (std::move (makeOptions))
{
    generateButton.setButtonText (generateButton.getName());
    // Saving comes before dismissing, while the menu and its factory are certainly there.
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
    // The menu closes at once; the save lives in the editor's list.
    diagnosticsFiles.save (optionsFactory ? optionsFactory() : getDefaultOptions());
}

void SecretMenu::dismissCallOutBox()
{
    // Outside a call-out box there is nothing to dismiss, and the save still runs.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
