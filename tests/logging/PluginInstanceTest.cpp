/*
 * Checks the process-wide count of plugin instances: the log messages a change produces, the host
 * description chosen from the wrapper type, counting from several threads, and the periodic log
 * flush that follows the count. The fixture records the count and the wrapper type before a test
 * body runs, captures the log meanwhile, and afterwards restores the wrapper type and compares the
 * count. Expected counts build on the recorded one, and a test has to unregister as often as it
 * registers.
 */
#include "LogTestSupport.h"

#include <juce/logging/Logging.h>
#include <juce/plugins/PluginInstance.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace logging_test;

class PluginInstanceTest : public ::testing::Test
{
protected:
    // The wrapper type is a global that outlives the test, so a changed value would alter the host
    // description in later tests.
    void TearDown() override
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapperType;
        EXPECT_EQ (kdsp::PluginInstance::getNumInstances(), initialCount) << "a test left instances registered";
    }

    static std::string hostPath()
    {
        return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName().toStdString();
    }

    // Initialised while gtest constructs the fixture, which it does anew for every test, so both
    // values date from before the test body.
    const juce::AudioProcessor::WrapperType previousWrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    const int initialCount = kdsp::PluginInstance::getNumInstances();
    ScopedCapturingLogger capture;
};

TEST_F (PluginInstanceTest, EachChangeIsLoggedWithTheCountItProduced)
{
    const auto n = initialCount;

    kdsp::PluginInstance::registerPluginInstance();
    kdsp::PluginInstance::registerPluginInstance();
    kdsp::PluginInstance::unregisterPluginInstance();
    EXPECT_EQ (kdsp::PluginInstance::getNumInstances(), n + 1);
    kdsp::PluginInstance::unregisterPluginInstance();

    // A registration logs two messages, a removal one. Starting from 0 the counts read 1, 2, 1, 0:
    // the number is the one after the change.
    const std::vector<std::string> expected {
        "Added plugin instance (now " + std::to_string (n + 1) + " total)",
        "Running as standalone",
        "Added plugin instance (now " + std::to_string (n + 2) + " total)",
        "Running as standalone",
        "Removed plugin instance (" + std::to_string (n + 1) + " left)",
        "Removed plugin instance (" + std::to_string (n) + " left)",
    };
    EXPECT_EQ (capture.log.messages(), expected);

    for (auto& entry : capture.log.lines())
    {
        EXPECT_EQ (entry.level, spdlog::level::info);
        EXPECT_EQ (juce::File (entry.file).getFileName(), "PluginInstance.cpp");
    }
}

TEST_F (PluginInstanceTest, TheWrapperDecidesHowTheHostIsDescribed)
{
    const std::pair<juce::AudioProcessor::WrapperType, std::string> cases[] {
        { juce::AudioProcessor::wrapperType_Undefined, "Running as standalone" },
        { juce::AudioProcessor::wrapperType_Standalone, "Running inside standalone JUCE plugin host (" + hostPath() + ")" },
        // The test runner is no host JUCE knows.
        { juce::AudioProcessor::wrapperType_VST3, "Running as VST3 inside host \"Unknown\" (" + hostPath() + ")" },
        { juce::AudioProcessor::wrapperType_AAX, "Running as AAX inside host \"Unknown\" (" + hostPath() + ")" },
    };

    for (const auto& [wrapperType, expected] : cases)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapperType;
        kdsp::PluginInstance::registerPluginInstance();
        kdsp::PluginInstance::unregisterPluginInstance();

        const auto messages = capture.log.messages();
        ASSERT_GE (messages.size(), 3u);
        // The last three messages are the addition, the host description and the removal. Indexing
        // from the end works although the log keeps growing over the cases.
        EXPECT_EQ (messages[messages.size() - 2], expected);
    }
}

TEST_F (PluginInstanceTest, ConcurrentChangesLoseNoCount)
{
    constexpr int numThreads = 8;
    constexpr int cycles = 200;

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([] {
            for (int i = 0; i < cycles; ++i)
            {
                kdsp::PluginInstance::registerPluginInstance();
                kdsp::PluginInstance::unregisterPluginInstance();
            }

            // One registration stays open per thread, so the total has to end exactly 8 above the
            // start.
            kdsp::PluginInstance::registerPluginInstance();
        });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (kdsp::PluginInstance::getNumInstances(), initialCount + numThreads);
    EXPECT_TRUE (Logging::isPeriodicFlushEnabled());

    int added = 0, removed = 0, highest = 0;

    for (auto& m : capture.log.messages())
    {
        // The host descriptions match neither pattern and are skipped. The n declared here is also
        // in scope in the else branch.
        if (int n; std::sscanf (m.c_str(), "Added plugin instance (now %d total)", &n) == 1)
        {
            ++added;
            highest = std::max (highest, n);
            EXPECT_GE (n, initialCount + 1);
        }
        else if (std::sscanf (m.c_str(), "Removed plugin instance (%d left)", &n) == 1)
        {
            ++removed;
            EXPECT_GE (n, initialCount);
        }
    }

    // 8 * 201 = 1608 additions and 8 * 200 = 1600 removals. A thread holds at most one instance at
    // a time, so no logged count may exceed the start by more than 8.
    EXPECT_EQ (added, numThreads * (cycles + 1));
    EXPECT_EQ (removed, numThreads * cycles);
    EXPECT_LE (highest, initialCount + numThreads);

    for (int t = 0; t < numThreads; ++t)
        kdsp::PluginInstance::unregisterPluginInstance();

    EXPECT_EQ (Logging::isPeriodicFlushEnabled(), initialCount > 0);
}

TEST_F (PluginInstanceTest, PeriodicFlushRunsExactlyWhileInstancesLive)
{
    ASSERT_EQ (initialCount, 0);
    // Switched off first, so that finding it on below has to be the registration's doing.
    Logging::setPeriodicFlushEnabled (false);

    kdsp::PluginInstance::registerPluginInstance();
    EXPECT_TRUE (Logging::isPeriodicFlushEnabled());
    kdsp::PluginInstance::registerPluginInstance();
    kdsp::PluginInstance::unregisterPluginInstance();
    EXPECT_TRUE (Logging::isPeriodicFlushEnabled());
    kdsp::PluginInstance::unregisterPluginInstance();
    EXPECT_FALSE (Logging::isPeriodicFlushEnabled());
}
} // namespace
