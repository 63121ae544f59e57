/*
 * Hosts the ruler in a viewport that scrolls by dragging, paints the strip behind it and the end
 * posts over it, and sends zoom wheel events to the owner.
 */
#include "BeatsHeader.h"

#include <gui/lookandfeel/Palette.h>

BeatsHeader::BeatsHeader (PluginContext& context)
    : beatsTimeline (context, viewport)
{
    viewport.setViewedComponent (&beatsTimeline, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Both bars are hidden; the last flag still allows horizontal scrolling without one.
    viewport.setScrollBarsShown (false, false, false, true);
    addAndMakeVisible (viewport);
}

BeatsHeader::~BeatsHeader()
{
    // beatsTimeline is destroyed before viewport, so it is detached first.
    viewport.setViewedComponent (nullptr, false);
}

void BeatsHeader::paint (juce::Graphics& g)
{
    g.fillAll (Palette::darkBackground);

    g.setColour (Palette::beatsHeaderBackground);
    g.fillRect (getLocalBounds().reduced (0, inset));
}

void BeatsHeader::paintOverChildren (juce::Graphics& g)
{
    // Dark posts at both ends, over the ruler that scrolls beneath them.
    auto bounds = getLocalBounds();
    g.setColour (Palette::darkBackground);
    g.fillRect (bounds.removeFromLeft (3));
    g.fillRect (bounds.removeFromRight (4));
}

void BeatsHeader::resized()
{
    viewport.setBounds (getLocalBounds().reduced (inset));
    // Needs the viewport's new bounds, so it follows setBounds.
    beatsTimeline.setSize (static_cast<int> (beatsTimeline.getContentWidth()) + 2 * inset, viewport.getHeight());
}

void BeatsHeader::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (onZoomWheel != nullptr && (e.mods.isCtrlDown() || e.mods.isCommandDown()))
        onZoomWheel (e, wheel);
    else
        juce::Component::mouseWheelMove (e, wheel);
}
