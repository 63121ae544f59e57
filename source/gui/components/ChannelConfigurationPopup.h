#pragma once

#include "PopupBackgroundComponent.h"
#include "widgets/DisplayButton.h"
#include "widgets/TextButton.h"

#include <model/PluginChannelConfiguration.h>

/**
    Lets the user narrow the input and output channel formats below the host's. Each display
    button shows the preferred format of its side (Auto follows the host) and opens the list of
    the formats that fit; the texts follow what the channel configuration reports.
*/
class ChannelConfigurationPopup : public PopupBackgroundComponent
    , public PluginChannelConfiguration::Subscriber
{
public:
    explicit ChannelConfigurationPopup (PluginChannelConfiguration& configuration);
    ~ChannelConfigurationPopup() override;

    void resized() override;

    static constexpr int defaultWidth = 260;
    static constexpr int defaultHeight = 230;

private:
    void onPreferredChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration) override;
    void showPreferredConfiguration();
    void showList (bool isInput);

    juce::Label title { "Title", "Channel configuration" };
    juce::Label inputLabel { "Input label", "Input channel format" };
    juce::Label outputLabel { "Output label", "Output channel format" };
    DisplayButton inputButton { "Input configuration" };
    DisplayButton outputButton { "Output configuration" };
    TextButton closeButton { "Close" };
    // Made here, on the message thread: a host thread only copies it.
    const SafePointer<ChannelConfigurationPopup> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelConfigurationPopup)
};
