// Hosts call prepareToPlay, layout changes and state from their realtime threads: the lines
// logged there reach the file through the log writer, never through a write on that thread.

#include "LogTestSupport.h"

#include <juce/logging/DeferredWriteLogger.h>
#include <juce/logging/Log.h>
#include <juce/logging/Logging.h>
#include <juce/logging/LoggingSetup.h>
#include <processor/MainPluginProcessor.h>

#include <gtest/gtest.h>
#include <spdlog/details/os.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <thread>

namespace
{
using namespace logging_test;

class HostThreadLoggingTest : public ::testing::Test
{
protected:
    LoggingSetup::Options makeOptions() const
    {
        return { temporary.folder.getChildFile ("logs"), temporary.folder.getChildFile ("legacy"), Logging::defaultMaxFileSize, Logging::defaultMaxFiles };
    }

    juce::File getLogFile() const { return temporary.folder.getChildFile ("logs").getChildFile ("Ormelt_Delay.log"); }
    std::string readLog() const { return readFile (getLogFile()); }

    /** Everything logged so far is on disk: what follows in the file is new. */
    std::size_t settledLogSize() const
    {
        spdlog::default_logger()->flush();
        return readLog().size();
    }

    bool waitForLog (const std::string& text) const
    {
        return testing_support::pumpMessagesUntil ([&] { return readLog().find (text) != std::string::npos; }, 10000);
    }

    /** The lines added after an offset that carry one of the fragments, in file order. */
    std::vector<std::string> linesAfter (std::size_t offset, const std::vector<std::string>& fragments) const
    {
        std::vector<std::string> found;

        for (auto& line : splitLines (readLog().substr (offset)))
            if (std::any_of (fragments.begin(), fragments.end(), [&] (auto& f) { return line.find (f) != std::string::npos; }))
                found.push_back (line);

        return found;
    }

    ScopedDefaultLoggerRestorer restorer;
    TemporaryFolder temporary;
};

TEST_F (HostThreadLoggingTest, PrepareOnAHostThreadQueuesItsLinesAndTheWriterKeepsTheirOrder)
{
    LoggingSetup setup (makeOptions());
    auto processor = std::make_unique<MainPluginProcessor>();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::create5point1());
    ASSERT_TRUE (processor->setBusesLayout (layout));

    // With the writer stopped, whatever reaches the file was written by the calling thread.
    Logging::setPeriodicFlushEnabled (false);
    const auto before = settledLogSize();

    std::size_t hostThreadId = 0;
    std::thread host ([&] {
        hostThreadId = spdlog::details::os::thread_id();
        processor->prepareToPlay (48000.0, 512);
        KDSP_LOG_WARN ("a warning from the host's thread");
    });
    host.join();

    EXPECT_EQ (readLog().size(), before) << "the host's thread wrote to the file";

    Logging::setPeriodicFlushEnabled (true);
    ASSERT_TRUE (waitForLog ("a warning from the host's thread"));

    const std::vector<std::string> expected {
        "Plugin channel configuration attempting to be set to: Mono -> 5.1 Surround",
        "Plugin channel configuration set to: Mono -> 5.1 Surround",
        "Running channel configuration set to: Mono -> 5.1 Surround",
        "a warning from the host's thread",
    };

    const auto lines = linesAfter (before, expected);
    ASSERT_EQ (lines.size(), expected.size()) << readLog().substr (before);

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (lines[i]);
        EXPECT_NE (lines[i].find (padMessage (expected[i])), std::string::npos);
        EXPECT_NE (lines[i].find (" tid=" + std::to_string (hostThreadId) + " "), std::string::npos) << "the line keeps its thread";
        EXPECT_NE (lines[i].find (i + 1 < expected.size() ? "[I]" : "[W]"), std::string::npos);
    }

    EXPECT_NE (lines.back().find ("(HostThreadLoggingTest.cpp:"), std::string::npos) << "the line keeps its source";
    processor.reset();
}

TEST_F (HostThreadLoggingTest, ABurstBeyondTheQueueNeitherBlocksNorCrashesAndIsNoted)
{
    LoggingSetup setup (makeOptions());
    Logging::setPeriodicFlushEnabled (false);
    const auto before = settledLogSize();

    constexpr int burst = 5000;
    constexpr int capacity = static_cast<int> (kdsp::DeferredWriteLogger::defaultQueueCapacity);

    // Nothing drains the queue meanwhile: a thread that waited for room would never finish.
    std::thread host ([] {
        for (int i = 0; i < burst; ++i)
            KDSP_LOG_INFO ("burst line {:05}", i);
    });
    host.join();

    EXPECT_EQ (readLog().size(), before);

    Logging::setPeriodicFlushEnabled (true);
    Logging::setPeriodicFlushEnabled (false); // stopping writes everything once
    KDSP_LOG_INFO ("logging goes on");
    spdlog::default_logger()->flush();

    const auto lines = linesAfter (before, { "burst line ", "Log queue full", "logging goes on" });
    ASSERT_EQ (lines.size(), static_cast<std::size_t> (capacity + 2));

    // The oldest lines are kept, in order; the dropped ones are counted after them.
    for (int i = 0; i < capacity; ++i)
        ASSERT_NE (lines[static_cast<std::size_t> (i)].find ("burst line " + fmt::format ("{:05}", i)), std::string::npos) << lines[static_cast<std::size_t> (i)];

    EXPECT_NE (lines[capacity].find ("[W] " + padMessage ("Log queue full: dropped " + std::to_string (burst - capacity) + " lines")), std::string::npos)
        << lines[capacity];
    EXPECT_NE (lines[capacity + 1].find ("logging goes on"), std::string::npos);
}

TEST_F (HostThreadLoggingTest, AThreadThatMayWaitForTheFileCanHaveEverythingWrittenAtOnce)
{
    // As the diagnostics zip's writer does before it reads the log files.
    LoggingSetup setup (makeOptions());
    Logging::setPeriodicFlushEnabled (false);

    std::thread ([] { KDSP_LOG_INFO ("queued by one thread"); }).join();
    std::thread ([] {
        KDSP_LOG_INFO ("queued by another");
        Logging::flushNow();
    }).join();

    const auto lines = linesAfter (0, { "queued by" });
    ASSERT_EQ (lines.size(), 2u) << readLog();
    EXPECT_NE (lines[0].find ("queued by one thread"), std::string::npos);
    EXPECT_NE (lines[1].find ("queued by another"), std::string::npos);
}

TEST_F (HostThreadLoggingTest, NothingReachesStandardOutputNotEvenBeforeTheLogFileExists)
{
    // As at the start of a process: spdlog's own default logger, which writes to standard output.
    spdlog::set_default_logger (std::make_shared<spdlog::logger> ("", std::make_shared<spdlog::sinks::stdout_color_sink_mt>()));

    struct Case
    {
        const char* name;
        bool logFileOpens;
    };

    for (const auto& c : { Case { "log file open", true }, Case { "the logs folder cannot be made", false } })
    {
        SCOPED_TRACE (c.name);
        const auto logs = temporary.folder.getChildFile ("logs");
        logs.deleteRecursively (false);

        if (! c.logFileOpens)
        {
            ASSERT_TRUE (logs.replaceWithText ("in the way"));
        }

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();

        {
            LoggingSetup setup (makeOptions());
            KDSP_LOG_INFO ("an info line");
            std::thread ([] { KDSP_LOG_WARN ("a warning from another thread"); }).join();
        }

        const auto out = testing::internal::GetCapturedStdout();
        const auto err = testing::internal::GetCapturedStderr();
        EXPECT_EQ (out, "");

        if (c.logFileOpens)
        {
            // Quiet at load: the banner and the info lines are in the file only.
            EXPECT_EQ (err.find ("Starting new log on"), std::string::npos) << err;
            EXPECT_EQ (err.find ("an info line"), std::string::npos) << err;
            EXPECT_NE (err.find ("[W] a warning from another thread"), std::string::npos) << err;
            EXPECT_NE (readLog().find ("Starting new log on"), std::string::npos);
        }
        else
        {
            // Without the file the console is the log, and the folder's failure is in it.
            EXPECT_NE (err.find ("Failed to create logfiles folder"), std::string::npos) << err;
            EXPECT_NE (err.find ("an info line"), std::string::npos) << err;
        }

        // The next round starts again from spdlog's own logger.
        spdlog::set_default_logger (std::make_shared<spdlog::logger> ("", std::make_shared<spdlog::sinks::stdout_color_sink_mt>()));
    }
}
} // namespace
