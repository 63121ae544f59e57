/*
 * Draws empty lanes as a viewport's content and takes its size from two sources: the timeline
 * settings give the width, the running channel configuration the height. Both arrive through the
 * subscriptions made in the constructor, and each handler leaves the other dimension alone. The
 * wheel edits just the zoom setting; the width follows in onTimelineSettingsUpdated.
 */
#include "GridViewStandIn.h"

#include <gui/lookandfeel/Palette.h>
#include <juce/gui/MessageThreadHandover.h>
#include <plugin/ParameterTypes.h>

#include <algorithm>
#include <array>

namespace
{
// The two filter cut-offs share a row: volume, pan, low-pass and high-pass together give 3 rows,
// not 4.
int countRows (const kdsp::ChannelConfiguration& configuration)
{
    using PT = flat::ParameterType;
    const auto supported = [&configuration] (PT type) { return isParameterTypeSupported (type, configuration); };
    const std::array<bool, 8> rows { supported (PT::Volume), supported (PT::Center), supported (PT::LFE), supported (PT::Pan), supported (PT::FrontRear), supported (PT::TopBottom), supported (PT::LowPass) || supported (PT::HiPass), supported (PT::Pitch) };
    return static_cast<int> (std::count (rows.begin(), rows.end(), true));
}
} // namespace

GridViewStandIn::GridViewStandIn (PluginContext& context, CustomViewport& v) : viewport (v)
{
    // Passing false keeps the viewport from owning, and later deleting, this object.
    viewport.setViewedComponent (this, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    viewport.setScrollBarsShown (true, false, true, true);

    PluginContext::Subscriber::subscribe (context);
    PluginChannelConfiguration::Subscriber::subscribe (context.getPluginChannelConfiguration());
}

GridViewStandIn::~GridViewStandIn()
{
    // The viewport is held by reference, so it must still exist here.
    viewport.setViewedComponent (nullptr, false);
}

void GridViewStandIn::paint (juce::Graphics& g)
{
    g.setColour (Palette::darkBackground);

    // Lanes of 140 px with 10 px between them, where the rows will be.
    for (int row = 0; row < visibleRows; ++row)
        g.fillRect (0, row * rowHeight, getWidth(), rowHeight - 10);
}

void GridViewStandIn::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base class hands the wheel to the parent, which lets the viewport scroll; JUCE's
    // viewport does not scroll while Ctrl or Command is down.
    juce::Component::mouseWheelMove (e, wheel);

    if (! (e.mods.isCtrlDown() || e.mods.isCommandDown()))
        return;

    // Zooming out stops once the whole timeline is in view.
    if (wheel.deltaY < 0.0f && viewport.getWidth() >= getWidth())
        return;

    const auto delta = static_cast<double> (wheel.deltaY);
    updateTimelineSettings ([delta] (flat::TimelineSettingsT& s) { s.zoom += delta; });
}

void GridViewStandIn::onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings)
{
    Timeline::onTimelineSettingsUpdated (settings);
    setSize (static_cast<int> (getContentWidth()), getHeight());
}

void GridViewStandIn::onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration)
{
    // The configuration is captured by copy, so the lambda does not depend on the caller's
    // reference after this call returns.
    kdsp::runOnMessageThread (*this, [configuration] (GridViewStandIn& grid) {
        grid.visibleRows = countRows (configuration);
        grid.setSize (grid.getWidth(), grid.visibleRows * rowHeight);
        grid.repaint();
    });
}
