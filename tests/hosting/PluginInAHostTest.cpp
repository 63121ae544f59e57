// What a host process sees of the plug-in when it loads, runs, saves and unloads it without an
// editor, as scanners and renderers do: nothing on its standard output, no desktop or windowing
// started inside it, no program forked from it.

#include "DesktopProbe.h"
#include "ForkCounter.h"

#include <juce/logging/Logging.h>
#include <processor/MainPluginProcessor.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using CS = juce::AudioChannelSet;

/** Loads, prepares, renders, saves, restores and unloads a processor as a host would. */
void runThroughAHostsLife (std::unique_ptr<juce::AudioProcessor> processor)
{
    ASSERT_NE (processor, nullptr);
    auto& main = dynamic_cast<MainPluginProcessor&> (*processor);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (CS::stereo());
    layout.outputBuses.add (CS::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return main.getDelayLineList().getNumDelayLines() == 4; }));

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        processor->processBlock (buffer, midi);
    }

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    main.getDelayLineList().removeAllDelayLines();
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return main.getDelayLineList().getNumDelayLines() == 4; }));

    processor->releaseResources();
    processor.reset();
    testing_support::deliverPostedMessages();
}
} // namespace

TEST (PluginInAHost, LoadingRunningAndUnloadingPrintNothingOnStandardOutput)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    // Through the module's entry, which also sets up the log.
    runThroughAHostsLife (std::unique_ptr<juce::AudioProcessor> (createPluginFilter()));

    const auto out = testing::internal::GetCapturedStdout();
    const auto err = testing::internal::GetCapturedStderr();

    // Scanners and bridges read standard output as their conversation with the host.
    EXPECT_EQ (out, "");

    // The console stays quiet at load: the banner and the info lines are in the file only.
    EXPECT_EQ (err.find ("[I]"), std::string::npos) << err;

    const juce::File logFile (Logging::getLogFileName (Logging::getLogsDirectory()));
    const auto log = logFile.loadFileAsString();
    EXPECT_TRUE (log.contains ("Starting new log on")) << logFile.getFullPathName();
    EXPECT_TRUE (log.contains ("Removed plugin instance (0 left)"));
}

TEST (PluginInAHost, WithoutAnEditorNoDesktopStartsAndNothingIsForked)
{
    // Nothing in this binary makes a desktop before this point.
    ASSERT_EQ (hosting_testing::getDesktopWithoutCreating(), nullptr);
    const auto forksBefore = hosting_testing::getNumForks();

    runThroughAHostsLife (std::make_unique<MainPluginProcessor>());

    // A desktop would start X11 and, through it, fork gsettings inside the host.
    EXPECT_EQ (hosting_testing::getDesktopWithoutCreating(), nullptr);
    EXPECT_EQ (hosting_testing::getNumForks(), forksBefore);

    // The editor's command manager comes on its first use, and stays the same one.
    MainPluginProcessor processor;
    EXPECT_EQ (hosting_testing::getDesktopWithoutCreating(), nullptr);
    auto& commands = processor.getCommandManager();
    EXPECT_EQ (&processor.getCommandManager(), &commands);
    EXPECT_NE (commands.getKeyMappings(), nullptr);
    EXPECT_NE (hosting_testing::getDesktopWithoutCreating(), nullptr);
}
