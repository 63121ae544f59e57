/*
 * Draws the beat ruler's labels over a draggable scroll rectangle, inside the content that the
 * viewport scrolls. New settings resize the content and move the viewport. Scrolling or a new size
 * ends in resized(), which places the rectangle again.
 */
#include "BeatsHeader.h"

#include <gui/lookandfeel/Palette.h>

namespace
{
constexpr int labelWidth = 40;
} // namespace

BeatsHeader::BeatsTimeline::BeatsTimeline (PluginContext& context, CustomViewport& v)
    : viewport (&v),
      timeSignature { 4, 4 },
      scrollComponent (context, v)
{
    addAndMakeVisible (scrollComponent);
    PluginContext::Subscriber::subscribe (context);
    CustomViewport::Subscriber::subscribe (v);
}

BeatsHeader::BeatsTimeline::~BeatsTimeline() = default;

// At zoom 1 in 4/4, beat 1 lies at x = 135, so its label starts at 135 - inset - 20.
juce::Rectangle<int> BeatsHeader::BeatsTimeline::getLabelBounds (int beat) const
{
    // The header's inset is taken back, so that the labels centre on the grid's lines below.
    const auto x = juce::roundToInt (getBeatX (beat, timeSignature.numerator) - BeatsHeader::inset) - labelWidth / 2;
    return { x, BeatsHeader::inset, labelWidth, std::max (0, getHeight() - 2 * BeatsHeader::inset) };
}

juce::String BeatsHeader::BeatsTimeline::getLabelText (int beat) const
{
    // Integer arithmetic gives a one-based bar and beat: beat 5 in 4/4 reads "2.2". The numerator
    // must not be zero.
    return juce::String (beat / timeSignature.numerator + 1) + "." + juce::String (beat % timeSignature.numerator + 1);
}

void BeatsHeader::BeatsTimeline::paintOverChildren (juce::Graphics& g)
{
    // Painting after the children keeps the labels visible on top of the scroll rectangle.
    for (int i = 0; i < getNumLabels(); ++i)
    {
        g.setColour (i % timeSignature.numerator == 0 ? Palette::textWhite : Palette::textGrey);
        g.drawText (getLabelText (i), getLabelBounds (i), juce::Justification::centred, true);
    }
}

void BeatsHeader::BeatsTimeline::resized()
{
    const auto view = viewport->getViewArea();
    const auto bounds = getLocalBounds();
    cachedBounds = bounds;

    // The content width is a divisor below, so an empty component leaves before it.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    // The visible part of the content, mapped onto the visible width.
    const auto contentWidth = static_cast<double> (bounds.getWidth());
    const auto visibleWidth = static_cast<double> (view.getWidth());
    // The rectangle scrolls with the content, so the view's own offset is added to the scaled one.
    // With 1200 px of content, 400 visible and scrolled to 300, x is 300 + 100 and the width 133.
    const auto x = view.getX() + static_cast<int> (view.getX() / contentWidth * visibleWidth);
    const auto width = std::max (0, static_cast<int> (visibleWidth / contentWidth * visibleWidth));

    scrollComponent.setBounds (x, bounds.getY(), width, bounds.getHeight());
}

void BeatsHeader::BeatsTimeline::onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature& signature)
{
    timeSignature = signature;
    repaint();
}

void BeatsHeader::BeatsTimeline::onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings)
{
    // The base class stores the settings first, because the width and scroll position below are
    // computed from that copy.
    Timeline::onTimelineSettingsUpdated (settings);

    // The new width first: a scroll position beyond the old content's end would otherwise be
    // clamped to it.
    setSize (static_cast<int> (getContentWidth()) + 2 * BeatsHeader::inset, getHeight());
    viewport->setViewPosition (juce::roundToInt (getScrollXInPixels()), 0);
}

void BeatsHeader::BeatsTimeline::visibleAreaChanged (CustomViewport&, const juce::Rectangle<int>&)
{
    resized();
}
