#pragma once

#include "RequestedSizeProvider.h"

#include <plugin/PluginChannelConfiguration.h>
#include <plugin/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Holds the parameter column's place in the main view until the section lands: one 150-px
    tile place per kind the running channel configuration shows, and the column's height as the
    size answer. No knobs.
*/
class MainParametersSectionStandIn : public juce::Component
    , public RequestedSizeProvider
    , public PluginChannelConfiguration::Subscriber
{
public:
    explicit MainParametersSectionStandIn (PluginContext& context);
    ~MainParametersSectionStandIn() override;

    void paint (juce::Graphics& g) override;

    std::optional<int> getRequestedHeight() const override { return visibleTiles * tileHeight; }

    void onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration) override;

    static constexpr int tileHeight = 150;

private:
    int visibleTiles = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainParametersSectionStandIn)
};
