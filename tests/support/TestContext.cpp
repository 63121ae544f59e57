/*
 * Builds the models that a processor would own and wires them together: parameter callbacks feed
 * the delay line list and the dry/wet value, and a change of running channel configuration
 * prepares the models again. The callbacks capture this, so the destructor disconnects them before
 * the members go.
 */
#include "TestContext.h"

#include <processor/GlobalParameters.h>
#include <processor/PluginStartupOptions.h>

#include <stdexcept>

namespace testing_support
{
TestContext::TestContext()
    : parameters (createGlobalParameters ([this] (const MainParameter& p) { delayLineList.notifyUpdatedMainParameter (p); },
                                          [this] (const MainParameter& p) { dryWetProportion = p.getValue(); })),
      startupOptions (juce::File {}),
      delayLineList (*this)
{
    // The array holds plain pointers; the parameters vector keeps ownership.
    for (auto& p : parameters)
        parameterList.add (p.get());

    declareStartupOptions (startupOptions);
    channelConfiguration.setRunningConfigurationCallback ([this] { prepareModels(); });
}

TestContext::~TestContext()
{
    channelConfiguration.setRunningConfigurationCallback (nullptr);

    // The parameters outlive the tap list: nothing may reach it while it goes.
    for (auto& p : parameters)
        p->detachCallback();
}

juce::ApplicationCommandManager& TestContext::getCommandManager()
{
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    return *commandManager;
}

MainParameter& TestContext::getParameter (flat::ParameterType type) const
{
    if (auto* p = findParameterOfType<MainParameter> (parameterList, type))
        return *p;

    throw std::invalid_argument ("no global parameter of this kind");
}

// Takes a real value and maps it to 0..1, the range the host is notified in.
void TestContext::setParameterValue (flat::ParameterType type, float realValue)
{
    auto& p = getParameter (type);
    p.setValueNotifyingHost (p.convertTo0to1 (realValue));
}

void TestContext::prepare (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output, double sampleRate, int maximumBlockSize)
{
    // The spec is filled in before the layout is set, because the configuration callback may run
    // prepareModels at once. The direct call below prepares even if the callback did not run.
    spec.sampleRate = sampleRate;
    spec.maximumBlockSize = static_cast<juce::uint32> (maximumBlockSize);

    channelConfiguration.setPluginChannelConfiguration ({ input, output });
    prepareModels();
}

void TestContext::prepareModels()
{
    // Before the first prepare there is no rate to prepare for.
    if (spec.sampleRate <= 0.0)
        return;

    const auto running = channelConfiguration.getRunningChannelConfiguration();
    // The wider side decides: mono in and stereo out prepares two channels.
    const auto numChannels = juce::jmax (running.input.size(), running.output.size());
    spec.numChannels = static_cast<juce::uint32> (numChannels);

    delayLineList.prepare (spec, running);
    levelMeter.prepareToPlay (numChannels);
}
} // namespace testing_support
