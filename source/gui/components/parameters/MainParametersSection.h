#pragma once

#include "ParameterTileBase.h"

#include <gui/components/RequestedSizeProvider.h>
#include <model/PluginChannelConfiguration.h>
#include <model/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The column of global-parameter knobs: one tile per kind the context's parameters hold, shown
    when the kind applies to the running channel configuration. The column is as high as its
    visible tiles.

    A configuration can change on a host's thread: a notification that arrives off the message
    thread is handed to it, and applies the configuration running when it gets there.
*/
class MainParametersSection : public juce::Component
    , public RequestedSizeProvider
    , public PluginChannelConfiguration::Subscriber
{
public:
    explicit MainParametersSection (PluginContext& context);
    ~MainParametersSection() override;

    /** The visible tiles × 150. */
    std::optional<int> getRequestedHeight() const override;

    void onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration) override;

    void resized() override;

    const juce::OwnedArray<ParameterTileBase>& getTiles() const noexcept { return tiles; }

private:
    void showTilesFor (const kdsp::ChannelConfiguration& configuration);

    juce::OwnedArray<ParameterTileBase> tiles;

    // Made here, on the message thread: a host thread only copies it.
    const juce::Component::SafePointer<MainParametersSection> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainParametersSection)
};
