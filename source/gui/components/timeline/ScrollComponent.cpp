/*
 * Turns mouse drags on the scroll rectangle into scrolling and drags on its two edges into
 * zooming. A press records the view position and the timeline settings, and each drag event
 * computes its result from that record and the total distance. Body drags move the viewport
 * directly, while edge drags go through the context as asynchronous settings updates.
 */
#include "BeatsHeader.h"

#include <gui/components/widgets/ViewportDragProtection.h>
#include <gui/lookandfeel/Palette.h>

BeatsHeader::Edge::Edge()
{
    // paint() reads the hover and pressed state, so a change of either needs a repaint.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void BeatsHeader::Edge::paint (juce::Graphics& g)
{
    getLookAndFeel().drawStretchableLayoutResizerBar (g, getWidth(), getHeight(), true, isMouseOver (false), isMouseButtonDown (false));
}

//==============================================================================
BeatsHeader::ScrollComponent::ScrollComponent (PluginContext& c, CustomViewport& v)
    : context (c),
      viewport (&v)
{
    setRepaintsOnMouseActivity (true);

    // The edges' presses and drags arrive here, with the edge as the event's component.
    for (auto* edge : { &leftEdge, &rightEdge })
    {
        edge->addMouseListener (this, true);
        addAndMakeVisible (*edge);
    }
}

BeatsHeader::ScrollComponent::~ScrollComponent()
{
    for (auto* edge : { &leftEdge, &rightEdge })
        edge->removeMouseListener (this);
}

void BeatsHeader::ScrollComponent::mouseDown (const juce::MouseEvent&)
{
    // While a drag of the rectangle or an edge lasts, the ruler's viewport must not scroll by it.
    protectDragFromViewport (*this, ignoreDragGuard);

    dragStartViewX = viewport->getViewPositionX();
    // Drags start from this snapshot rather than from the current settings, so the total distance
    // is not added again with each event.
    dragStartSettings = context.getTimelineSettings();
}

void BeatsHeader::ScrollComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (viewport->getViewedComponent() == nullptr)
        return;

    // JUCE measures both ends in the component's current place, so the distance is the
    // pointer's, however far the rectangle has moved since the press.
    const auto dx = e.getDistanceFromDragStartX();
    // A local copy goes into the lambdas, since the update is asynchronous and must not depend on
    // this component's fields.
    const auto start = dragStartSettings;

    if (e.eventComponent == &leftEdge)
    {
        // Zoom and scroll position change by the same amount here.
        context.updateTimelineSettings ([start, dx] (flat::TimelineSettingsT& s) {
            s.zoom = start.zoom + dx * leftEdgeStep;
            s.scrollX = start.scrollX + dx * leftEdgeStep;
        },
                                        kdsp::CallbackStrategy::Asynchronous);
    }
    else if (e.eventComponent == &rightEdge)
    {
        // The distance is subtracted here, where the left edge adds it, and scrollX is left alone.
        context.updateTimelineSettings ([start, dx] (flat::TimelineSettingsT& s) { s.zoom = start.zoom - dx * rightEdgeStep; },
                                        kdsp::CallbackStrategy::Asynchronous);
    }
    else
    {
        // The distance is scaled from rectangle to content: with 1200 px of content and 400
        // visible, dragging 10 px scrolls by 30. A view without width would divide by zero, hence
        // the check.
        const auto contentWidth = static_cast<double> (viewport->getViewedComponent()->getWidth());
        const auto viewWidth = static_cast<double> (viewport->getViewWidth());

        if (viewWidth > 0.0)
            viewport->setViewPosition (static_cast<int> (dragStartViewX + dx * contentWidth / viewWidth), viewport->getViewPositionY());
    }
}

void BeatsHeader::ScrollComponent::mouseUp (const juce::MouseEvent&)
{
    ignoreDragGuard.reset();
}

void BeatsHeader::ScrollComponent::paint (juce::Graphics& g)
{
    // Passing true counts the edges as part of the rectangle, so it stays highlighted while the
    // pointer is on one of them.
    g.setColour (isMouseOver (true) ? Palette::scrollPink.brighter (0.05f) : Palette::scrollPink);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 5.0f);
}

void BeatsHeader::ScrollComponent::resized()
{
    auto bounds = getLocalBounds();
    // The left edge is cut off first, so in a rectangle narrower than two edges the right one gets
    // only what is left.
    leftEdge.setBounds (bounds.removeFromLeft (edgeWidth));
    rightEdge.setBounds (bounds.removeFromRight (edgeWidth));
}

juce::String BeatsHeader::ScrollComponent::getTooltip()
{
    return "Scrollbar: by dragging the pink rectangle horizontally you can position your field of view, and by dragging the edges of "
           "the pink rectangle you can zoom in or out. Scroll: move horizontally | Ctrl + Scroll: Zoom in/out.";
}
