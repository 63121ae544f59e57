#pragma once

#include <dsp/DelayLineList.h>
#include <dsp/meter/LevelMeter.h>
#include <model/MainParameter.h>
#include <model/PluginChannelConfiguration.h>
#include <model/PluginContext.h>
#include <model/ViewSettings.h>

#include <juce/StartupOptions.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace testing_support
{
/**
    The plug-in's models without a processor, for tests of taps and views: the fourteen global
    parameters, a tap list they notify as the processor's do, a level meter, the view settings, a
    command manager (made on first use), default start-up options and a channel configuration.
    No timer, no executor of its own, no options file and no deferred default state: a test sees
    only what it does itself. Runs on the message thread, like the editor.

    Tests of the whole editor keep the real processor.
*/
class TestContext : public PluginContext
{
public:
    TestContext();
    ~TestContext() override;

    DelayLineList& getDelayLineList() override { return delayLineList; }
    const juce::Array<juce::AudioProcessorParameter*>& getParameters() const override { return parameterList; }
    ViewSettings& getViewSettings() override { return viewSettings; }
    juce::ApplicationCommandManager& getCommandManager() override;
    LevelMeter& getLevelMeter() override { return levelMeter; }
    StartupOptions& getStartupOptions() override { return startupOptions; }
    PluginChannelConfiguration& getPluginChannelConfiguration() override { return channelConfiguration; }

    /** The global parameter of a kind; throws when there is none. */
    MainParameter& getParameter (flat::ParameterType type) const;

    /** Sets a global parameter by its value in the kind's units. */
    void setParameterValue (flat::ParameterType type, float realValue);

    /**
        Sets the host's layout as a host's prepare would, and prepares the tap list and the meter
        for the running configuration that follows; a later preferred configuration prepares them
        again, as the processor does.
    */
    void prepare (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output, double sampleRate = 48000.0, int maximumBlockSize = 512);

    /** The dry/wet parameter's last delivered value, normalised. */
    float getDryWetProportion() const noexcept { return dryWetProportion.load(); }

private:
    void prepareModels();

    std::vector<std::unique_ptr<MainParameter>> parameters;
    juce::Array<juce::AudioProcessorParameter*> parameterList;
    std::atomic<float> dryWetProportion { 0.0f };
    StartupOptions startupOptions;
    DelayLineList delayLineList;
    ViewSettings viewSettings;
    LevelMeter levelMeter;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    PluginChannelConfiguration channelConfiguration;
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };

    JUCE_DECLARE_NON_COPYABLE (TestContext)
};
} // namespace testing_support
