/*
 * Stacks the parameter rows inside a viewport and keeps the scroll position and the timeline
 * settings in step. Settings flow in through onTimelineSettingsUpdated, which sizes the view and
 * moves the viewport; scrolling flows back through visibleAreaChanged, which writes the position
 * to the settings. The channel configuration decides which rows are visible, and their number
 * gives the view's height. Rows are only hidden, not destroyed, when the configuration changes.
 */
#include "GridView.h"
#include "DualParameterRow.h"
#include "SingleParameterRow.h"

#include <gui/lookandfeel/Palette.h>
#include <juce/gui/MessageThreadHandover.h>

#include <algorithm>

namespace
{
using PT = flat::ParameterType;

constexpr int plainValueSteps = 2;
// The pitch row reaches from -12 to 12 ST, so 24 steps make one per semitone.
constexpr int semitoneValueSteps = 24;
} // namespace

GridView::GridView (PluginContext& contextIn, CustomViewport& viewportIn)
    : context (contextIn), viewport (&viewportIn), messageThreadSelf (this)
{
    // With false the viewport does not own this view and will not delete it.
    viewportIn.setViewedComponent (this, false);
    viewportIn.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Hides the horizontal scroll bar, while the last flag still allows scrolling sideways without
    // it.
    viewportIn.setScrollBarsShown (true, false, true, true);

    const auto single = [this] (PT type, PT enableType, ParameterRowBase::Labels labels, juce::Colour colour, int steps) {
        rows.push_back (std::make_unique<SingleParameterRow> (context, type, enableType, std::move (labels), colour, steps));
    };

    // The volume, centre and LFE rows share one enable parameter, and the three pan rows share
    // another.
    single (PT::Volume, PT::VolumeEnabled, { "24 dB", "0 dB", "-inf dB" }, Palette::accentBlue, plainValueSteps);
    single (PT::Center, PT::VolumeEnabled, { "100 %", "50 %", "0 %" }, Palette::accentBlue, plainValueSteps);
    single (PT::LFE, PT::VolumeEnabled, { "24 dB", "0 dB", "-inf dB" }, Palette::accentBlue, plainValueSteps);
    single (PT::Pan, PT::PanEnabled, { "Left", "Center", "Right" }, Palette::accentGreen, plainValueSteps);
    single (PT::FrontRear, PT::PanEnabled, { "Front", "Center", "Rear" }, Palette::accentGreen, plainValueSteps);
    single (PT::TopBottom, PT::PanEnabled, { "Top", "Center", "Bottom" }, Palette::accentGreen, plainValueSteps);
    // Low-pass goes first because the first point is the upper end of the connector.
    rows.push_back (std::make_unique<DualParameterRow> (context, PT::LowPass, PT::HiPass, PT::HiPassLowPassEnabled, ParameterRowBase::Labels { "20k", "1k", "20" }, plainValueSteps));
    single (PT::Pitch, PT::PitchEnabled, { "12 ST", "0 ST", "-12 ST" }, Palette::accentPink, semitoneValueSteps);

    for (auto& row : rows)
        addAndMakeVisible (*row);

    // After the rows: on a timeline change they hold the new settings before this view lays them out.
    PluginContext::Subscriber::subscribe (context);
    CustomViewport::Subscriber::subscribe (viewportIn);
    PluginChannelConfiguration::Subscriber::subscribe (context.getPluginChannelConfiguration());
}

GridView::~GridView()
{
    // The viewport may be gone already or show other content by now; it is emptied only if it
    // still points at this view.
    if (auto* v = viewport.getComponent(); v != nullptr && v->getViewedComponent() == this)
        v->setViewedComponent (nullptr, false);

    rows.clear();
}

void GridView::resized()
{
    auto area = getLocalBounds();
    auto first = true;

    for (auto& row : rows)
    {
        // A hidden row takes neither height nor gap, so three visible rows start at 0, 150 and 300
        // wherever they are in the list.
        if (! row->isVisible())
            continue;

        if (! first)
            area.removeFromTop (rowGap);

        row->setBounds (area.removeFromTop (rowContentHeight));
        first = false;
    }
}

void GridView::onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings)
{
    Timeline::onTimelineSettingsUpdated (settings);
    // The width must be set before the view position, because a viewport limits its position to
    // the size of its content.
    setSize (static_cast<int> (getContentWidth()), getHeight());

    if (auto* v = viewport.getComponent())
        v->setViewPosition (juce::roundToInt (getScrollXInPixels()), juce::roundToInt (getScrollYInPixels()));
}

void GridView::visibleAreaChanged (CustomViewport& source, const juce::Rectangle<int>&)
{
    // Only the viewport's own content keeps its scroll position: while this view is being taken
    // out of it, the viewport's position says nothing about the grid.
    if (source.getViewedComponent() != this)
        return;

    const auto position = source.getViewPosition();
    const auto barWidth = getBarWidth();

    context.updateTimelineSettings ([position, barWidth] (flat::TimelineSettingsT& settings) {
        // Stored in bars and rows rather than pixels, so the position keeps its meaning when the
        // zoom changes: 300 px at 200 px per bar is 1.5. The cast below avoids an integer
        // division.
        settings.scrollX = position.x / barWidth;
        settings.scrollY = position.y / static_cast<double> (rowHeight);
    },
                                    kdsp::CallbackStrategy::Synchronous);
}

void GridView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // To the parent first: the viewport scrolls on a wheel turned without Ctrl and Alt.
    juce::Component::mouseWheelMove (e, wheel);

    // Ctrl is tested first, so with Ctrl and Alt both held the wheel only zooms.
    if (e.mods.isCtrlDown())
    {
        auto* v = viewport.getComponent();

        // Nothing further to zoom out of when the whole timeline shows.
        if (wheel.deltaY < 0.0f && v != nullptr && v->getWidth() >= getWidth())
            return;

        const auto delta = static_cast<double> (wheel.deltaY);
        PluginContext::Subscriber::updateTimelineSettings ([delta] (flat::TimelineSettingsT& settings) { settings.zoom += delta; });
    }
    else if (e.mods.isAltDown())
    {
        // One wheel event makes one step, however far the wheel turned.
        if (wheel.deltaY < 0.0f)
            context.increaseDivision();
        else
            context.decreaseDivision();
    }
}

void GridView::onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration)
{
    // From a host thread the configuration is read again on the message thread, as it is then.
    if (kdsp::postUnlessOnMessageThread (messageThreadSelf, [] (GridView& grid) {
            // Runs later, when the configuration passed in by reference may no longer exist.
            grid.showRowsFor (grid.context.getPluginChannelConfiguration().getRunningChannelConfiguration());
        }))
        return;

    showRowsFor (configuration);
}

void GridView::showRowsFor (const kdsp::ChannelConfiguration& configuration)
{
    for (auto& row : rows)
        row->setVisible (row->isParameterSupported (configuration));

    // Needs the visibility set above, since the height is counted from the visible rows.
    setSize (getWidth(), getMaximumHeight().value_or (0));
}

int GridView::getNumVisibleRows() const
{
    // isVisible reads a row's own flag, so the count also holds while the grid itself is not on
    // screen.
    return static_cast<int> (std::count_if (rows.begin(), rows.end(), [] (const auto& row) { return row->isVisible(); }));
}

std::optional<int> GridView::getRequestedHeight() const
{
    // Asks for three rows at most: with six visible the other three are reached by scrolling.
    return std::min (getNumVisibleRows(), 3) * rowHeight;
}

std::optional<int> GridView::getMinimumHeight() const
{
    return rowHeight;
}

std::optional<int> GridView::getMaximumHeight() const
{
    return getNumVisibleRows() * rowHeight;
}
