#pragma once

#include "CustomViewport.h"
#include "RequestedSizeProvider.h"
#include "timeline/Timeline.h"

#include <plugin/PluginChannelConfiguration.h>

/**
    Holds the grid's place in the main view until the grid view lands: the grid viewport's
    content, as wide as the timeline's content, one 150-px lane per row the running channel
    configuration shows, answering the size questions as the grid does, and zooming on
    Ctrl + wheel. No rows, no points.
*/
class GridViewStandIn : public Timeline
    , public RequestedSizeProvider
    , public PluginChannelConfiguration::Subscriber
{
public:
    GridViewStandIn (PluginContext& context, CustomViewport& viewport);
    ~GridViewStandIn() override;

    void paint (juce::Graphics& g) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings) override;
    void onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration) override;

    std::optional<int> getRequestedHeight() const override { return std::min (visibleRows, 3) * rowHeight; }
    std::optional<int> getMinimumHeight() const override { return rowHeight; }
    std::optional<int> getMaximumHeight() const override { return visibleRows * rowHeight; }

    int getNumVisibleRows() const noexcept { return visibleRows; }

private:
    CustomViewport& viewport;
    int visibleRows = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridViewStandIn)
};
