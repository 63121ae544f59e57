#pragma once

#include "ParameterRowBase.h"

#include <gui/components/CustomViewport.h>
#include <gui/components/RequestedSizeProvider.h>
#include <gui/components/timeline/Timeline.h>
#include <model/PluginChannelConfiguration.h>

#include <memory>
#include <vector>

/**
    The content of the grid viewport: the parameter rows stacked top to bottom, each 140 px high
    with 10 px between them, the rows of the running channel configuration only. As wide as the
    timeline; scrolled by its viewport, whose position it keeps in the timeline settings.

    The wheel scrolls (through the viewport), zooms with Ctrl and steps the grid division with Alt.
*/
class GridView : public Timeline
    , public RequestedSizeProvider
    , public CustomViewport::Subscriber
    , public PluginChannelConfiguration::Subscriber
{
public:
    GridView (PluginContext& context, CustomViewport& viewport);
    ~GridView() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings) override;

    std::optional<int> getRequestedHeight() const override;
    std::optional<int> getMinimumHeight() const override;
    std::optional<int> getMaximumHeight() const override;

    void visibleAreaChanged (CustomViewport& viewport, const juce::Rectangle<int>& area) override;
    void onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration) override;

    /** The eight rows in display order, hidden ones included. */
    const std::vector<std::unique_ptr<ParameterRowBase>>& getRows() const noexcept { return rows; }

    int getNumVisibleRows() const;

    static constexpr int rowGap = 10;
    static constexpr int rowContentHeight = 140;

private:
    void showRowsFor (const kdsp::ChannelConfiguration& configuration);

    PluginContext& context;
    juce::Component::SafePointer<CustomViewport> viewport;
    std::vector<std::unique_ptr<ParameterRowBase>> rows;

    /** Made on the message thread, for work that host-thread notifications post there. */
    const juce::Component::SafePointer<GridView> messageThreadSelf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridView)
};
