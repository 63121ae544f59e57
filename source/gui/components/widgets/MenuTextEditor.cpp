/*
 * Wraps a text editor in a painted field. The parent paints the background and shadow first and
 * the editor draws its text above them, so the editor's own background and outlines are made
 * transparent.
 */
#include "MenuTextEditor.h"

#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>

namespace
{
constexpr float cornerSize = 4.0f;
} // namespace

MenuTextEditor::MenuTextEditor()
    : innerShadow ({ ShadowSpec { Palette::fieldInnerShadow, 3, { 1, 1 }, 0, true } }, true)
{
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, Palette::textGrey);

    editor.setJustification (juce::Justification::centred);
    editor.setIndents (4, 1);
    editor.setFont (getRobotoBoldFont (0.0f));
    editor.setClicksOutsideDismissVirtualKeyboard (true);
    // The lambda captures this, which holds because the editor is a member and goes away with the
    // object.
    editor.onEscapeKey = [this] { editor.giveAwayKeyboardFocus(); };

    addAndMakeVisible (editor);
}

MenuTextEditor::~MenuTextEditor() = default;

void MenuTextEditor::paint (juce::Graphics& g)
{
    g.setColour (Palette::fieldBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
    innerShadow.render (g, outline);
}

void MenuTextEditor::resized()
{
    editor.setBounds (getLocalBounds());

    // The path is cleared first, since adding to it would keep the outline of the previous size.
    // The shadow is rendered from it in paint().
    outline.clear();
    outline.addRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
}
