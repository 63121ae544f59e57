#include "MenuLabel.h"

MenuLabel::MenuLabel()
{
    addAndMakeVisible (label);

    // The label covers the whole box, so its presses are heard here too.
    label.addMouseListener (this, false);
}

MenuLabel::~MenuLabel()
{
    label.removeMouseListener (this);
}

void MenuLabel::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void MenuLabel::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat());
}

void MenuLabel::resized()
{
    label.setBounds (getLocalBounds());
}
