/*
 * Runs LoggingSetup against real files and checks what ends up on disk: line layout, flushing,
 * rotation, the start lines, removal of the legacy folder and the fallback when the log file
 * cannot be opened. Most tests build a setup on folders inside a temporary one, log through the
 * macros and read the file back. Info lines are buffered, so a test flushes, waits for the
 * periodic flusher or destroys the setup before it reads. The default logger, the flusher and the
 * plug-in instance count belong to the whole process, so each test has to leave them as the next
 * one expects.
 */
#include "LogTestSupport.h"

#include <juce/logging/Log.h>
#include <juce/logging/Logging.h>
#include <juce/logging/LoggingSetup.h>
#include <juce/plugins/PluginInstance.h>

#include <gtest/gtest.h>
#include <spdlog/details/os.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

namespace
{
using namespace logging_test;

class LoggingSetupTest : public ::testing::Test
{
protected:
    // Keeps both folders inside the temporary one, so that maintenance, which deletes the legacy
    // folder, does not touch the user's own.
    LoggingSetup::Options makeOptions (std::size_t maxFileSize = Logging::defaultMaxFileSize, std::size_t maxFiles = Logging::defaultMaxFiles) const
    {
        return { logsDirectory, legacyDirectory, maxFileSize, maxFiles };
    }

    juce::File getLogFile() const { return logsDirectory.getChildFile ("Ormelt_Delay.log"); }

    std::string readLog() const { return readFile (getLogFile()); }

    // readLog sees only what is on disk, so buffered info lines need this first.
    static void flushLog() { spdlog::default_logger()->flush(); }

    // Gives the first line that contains the text, without its "\r\n".
    static std::optional<std::string> findLine (const std::string& content, const std::string& needle)
    {
        for (auto& line : splitLines (content))
            if (line.find (needle) != std::string::npos)
                return line;

        return std::nullopt;
    }

    // Remembers the logger before the test body replaces it. The body's locals are destroyed
    // before the fixture, so a setup is gone by the time the old logger comes back.
    ScopedDefaultLoggerRestorer restorer;
    TemporaryFolder temporary;
    // Members are initialised in the order of declaration, so the two folders must stay below
    // temporary.
    const juce::File logsDirectory = temporary.folder.getChildFile ("logs");
    const juce::File legacyDirectory = temporary.folder.getChildFile ("legacy");
};

TEST_F (LoggingSetupTest, LineOnDiskHasTheMessagePaddedWithThreadLevelAndCallSite)
{
    LoggingSetup setup (makeOptions());

    // The log call must stay on the very next line, or the expected source position is wrong.
    const auto line = __LINE__ + 1;
    KDSP_LOG_INFO ("Updated latency to {} samples {} ms", 4410, 100);
    flushLog();

    const auto found = findLine (readLog(), "Updated latency to 4410");
    ASSERT_TRUE (found.has_value());

    // The time depends on the clock and the zone, so only its shape is checked; the thread, level,
    // message and source position are exact.
    const std::regex expected ("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{6}[+-]\\d{2}:\\d{2} tid="
                               + std::to_string (spdlog::details::os::thread_id())
                               + " \\[I\\] "
                               + padMessage ("Updated latency to 4410 samples 100 ms")
                               + " \\(LoggingSetupTest\\.cpp:" + std::to_string (line) + "\\)");
    // regex_match covers the whole line, so extra text at either end fails too.
    EXPECT_TRUE (std::regex_match (*found, expected)) << *found;
}

TEST_F (LoggingSetupTest, WarningIsOnDiskAtOnceAndInfoWithinAboutASecond)
{
    LoggingSetup setup (makeOptions());

    KDSP_LOG_WARN ("a warning that must not wait");
    // There is deliberately no flush before this read: the warning itself has to bring the line to
    // disk.
    EXPECT_NE (readLog().find ("a warning that must not wait"), std::string::npos);

    KDSP_LOG_INFO ("an info line that may wait for the flusher");
    // Waits up to 10 seconds for a flush expected after about one, so a slow machine does not fail
    // the test. Calling flushLog here would hide a flusher that does not run.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([this] { return readLog().find ("an info line that may wait") != std::string::npos; }, 10000));
}

TEST_F (LoggingSetupTest, DestructionFlushesWhatThePeriodicFlushHasNotWritten)
{
    {
        LoggingSetup setup (makeOptions());
        // With the flusher off, only the destructor at the end of this block is left to write the
        // line.
        Logging::setPeriodicFlushEnabled (false);
        KDSP_LOG_INFO ("last words before unload");
    }

    EXPECT_NE (readLog().find ("last words before unload"), std::string::npos);
}

TEST_F (LoggingSetupTest, RotationKeepsTheNewestLinesInTheBaseFileAndTheConfiguredNumberOfFiles)
{
    // A line takes more than 130 bytes, 64 of them the padded message, so 300 lines need about 40
    // KB. Four files of 4096 bytes hold 16 KB, so the oldest lines must be lost.
    constexpr std::size_t maxSize = 4096;
    constexpr int numLines = 300;

    {
        LoggingSetup setup (makeOptions (maxSize, 3));

        for (int i = 0; i < numLines; ++i)
            KDSP_LOG_INFO ("rotation line {:04}", i);

        flushLog();
    }

    const auto files = logsDirectory.findChildFiles (juce::File::findFiles, false, "*");
    // The limit of 3 counts only the rotated files; the base file comes on top.
    EXPECT_EQ (files.size(), 4);
    EXPECT_FALSE (logsDirectory.getChildFile ("Ormelt_Delay.4.log").exists());

    // Oldest first: each file continues exactly where the previous one stopped.
    std::vector<int> numbers;

    // A higher number means an older file, so this order reads the lines as they were logged.
    for (const auto* name : { "Ormelt_Delay.3.log", "Ormelt_Delay.2.log", "Ormelt_Delay.1.log", "Ormelt_Delay.log" })
    {
        const auto file = logsDirectory.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << name;
        EXPECT_LE (file.getSize(), static_cast<juce::int64> (maxSize)) << name;

        // "rotation line " has 14 characters and the number after it is padded to four digits, so
        // "0042" gives 42. The start lines do not match and are passed over.
        for (auto& line : splitLines (readFile (file)))
            if (const auto pos = line.find ("rotation line "); pos != std::string::npos)
                numbers.push_back (std::stoi (line.substr (pos + 14, 4)));
    }

    // The first surviving number is not checked, because it depends on the line length and so on
    // the digits of the thread id.
    ASSERT_FALSE (numbers.empty());
    EXPECT_EQ (numbers.back(), numLines - 1);

    // Steps of exactly one show that no line is lost or written twice where one file ends and the
    // next begins.
    for (std::size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ (numbers[i], numbers[i - 1] + 1) << "at " << i;

    const auto baseLines = splitLines (readLog());
    ASSERT_FALSE (baseLines.empty());
    EXPECT_NE (baseLines.back().find ("rotation line 0299"), std::string::npos);
}

TEST_F (LoggingSetupTest, DefaultSetupWritesTheStartLinesUnderTheUsersApplicationDataFolder)
{
    const juce::File home (std::getenv ("HOME"));
    const auto expectedLogs = home.getChildFile (".config/Kestrelmoors DSP/Ormelt Delay/logs");
    const auto expectedFile = expectedLogs.getFullPathName().toStdString() + "/Ormelt_Delay.log";

    // Stops here if the default folder is elsewhere, since everything below reads from this path.
    ASSERT_EQ (Logging::getLogsDirectory(), expectedLogs);
    EXPECT_EQ (LoggingSetup::Options::getDefault().legacyDirectory, home.getChildFile (".config/Kestrelmoors_DSP"));
    EXPECT_EQ (Logging::getLogFileName (expectedLogs), expectedFile);

    // Earlier tests of this process may have written here already: look only at what this one adds.
    const juce::File logFile (expectedFile);
    const auto offset = logFile.existsAsFile() ? static_cast<std::size_t> (logFile.getSize()) : 0;

    {
        LoggingSetup setup;
        flushLog();
    }

    const auto added = readFile (logFile).substr (offset);
    const auto lines = splitLines (added);
    // The three start lines are then checked by position: banner, log path, build information.
    ASSERT_GE (lines.size(), 3u) << added;

    EXPECT_NE (lines[0].find ("[I] ==================== Starting new log on "
                              + juce::SystemStats::getOperatingSystemName().toStdString()
                              + " ===================="),
               std::string::npos)
        << lines[0];
    EXPECT_NE (lines[0].find ("(LoggingSetup.cpp:"), std::string::npos);
    EXPECT_NE (lines[1].find ("[I] " + padMessage ("Logging to: (" + expectedFile + ")")), std::string::npos) << lines[1];
    // The build text contains "\n" but no "\r\n", so splitLines keeps it as one line. It is longer
    // than 64 characters and gets no padding, which puts the source right after its final "\n".
    EXPECT_NE (lines[2].find ("[I] Project and build info:\n" + Logging::getBuildInformation() + " (Logging.cpp:"), std::string::npos) << lines[2];
    // Holds as long as there is no legacy folder in the home directory for this setup to remove.
    EXPECT_EQ (added.find ("as part of maintenance"), std::string::npos);
}

TEST_F (LoggingSetupTest, JuceLoggerMessagesArriveAsErrorsUntilTheSetupGoes)
{
    {
        LoggingSetup setup (makeOptions());
        // The braces must arrive as plain text. Used as a format string, "{}" together with "{0}"
        // would be an error, as fmt does not allow automatic and numbered arguments to be mixed.
        juce::Logger::writeToLog ("JUCE says {} and {0}");
        flushLog();
        EXPECT_NE (juce::Logger::getCurrentLogger(), nullptr);
    }

    // juce::Logger holds a plain pointer it does not own, so the setup has to clear it before its
    // logger is destroyed.
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);

    const auto found = findLine (readLog(), "JUCE says");
    ASSERT_TRUE (found.has_value());
    // JUCE passes on no call site, so the source shown is the adapter that forwards the message.
    EXPECT_NE (found->find ("[E] " + padMessage ("JUCE says {} and {0}") + " (SpdlogLogger.cpp:"), std::string::npos) << *found;
}

TEST_F (LoggingSetupTest, PeriodicFlushStopsWithTheLastInstanceAndRestartsWithTheNext)
{
    // The flusher stops when the count falls to zero; an instance left over from another test
    // would keep it above that.
    ASSERT_EQ (kdsp::PluginInstance::getNumInstances(), 0);
    LoggingSetup setup (makeOptions());
    EXPECT_TRUE (Logging::isPeriodicFlushEnabled());

    // The count goes from 0 to 1 and back to 0. The setup alone is not an instance: the flusher
    // was already running without one.
    kdsp::PluginInstance::registerPluginInstance();
    kdsp::PluginInstance::unregisterPluginInstance();
    EXPECT_FALSE (Logging::isPeriodicFlushEnabled());

    // Stopping flushed what was buffered.
    EXPECT_NE (readLog().find ("Removed plugin instance (0 left)"), std::string::npos);

    kdsp::PluginInstance::registerPluginInstance();
    EXPECT_TRUE (Logging::isPeriodicFlushEnabled());

    // Not flushed here, so the restarted flusher has to write it.
    KDSP_LOG_INFO ("written after the restart");
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([this] { return readLog().find ("written after the restart") != std::string::npos; }, 10000));

    // Brings the count back to zero, which other tests rely on.
    kdsp::PluginInstance::unregisterPluginInstance();
}

//==============================================================================
TEST_F (LoggingSetupTest, MaintenanceRemovesTheLegacyFolderButNothingItsLinksPointTo)
{
    // Lies beside the legacy folder, so its file can be lost only if the removal follows a link.
    const auto outside = temporary.folder.getChildFile ("outside");
    const auto outsideFile = outside.getChildFile ("keep.txt");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    ASSERT_TRUE (outsideFile.replaceWithText ("precious"));

    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        bool expectRemovedLine;
    };

    namespace fs = std::filesystem;
    const fs::path legacy (legacyDirectory.getFullPathName().toStdString());
    const fs::path outsidePath (outside.getFullPathName().toStdString());

    // All cases use the same legacy path. Each one needs it to be free when it starts, which the
    // setup of the round before takes care of by removing it.
    const Case cases[] {
        { "absent", [] {}, false },
        { "folder with files, a subfolder and a link to a folder outside",
          [&] {
              fs::create_directories (legacy / "sub");
              std::ofstream (legacy / "old.log") << "old";
              std::ofstream (legacy / "sub" / "older.log") << "older";
              fs::create_directory_symlink (outsidePath, legacy / "sub" / "link");
              fs::create_symlink (outsidePath / "keep.txt", legacy / "file-link");
          },
          true },
        { "the folder itself is a link to a folder outside",
          [&] { fs::create_directory_symlink (outsidePath, legacy); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.prepare();

        // The log file stays from round to round, so only what this round adds may be searched; an
        // earlier "Removed" line would otherwise count for it.
        const auto offset = getLogFile().existsAsFile() ? static_cast<std::size_t> (getLogFile().getSize()) : 0;
        {
            LoggingSetup setup (makeOptions());
            flushLog();
        }
        const auto added = readLog().substr (offset);

        std::error_code ec;
        // symlink_status looks at the link and not at its target, so a link left behind is noticed
        // even when it points nowhere.
        EXPECT_FALSE (fs::exists (fs::symlink_status (legacy, ec)));
        EXPECT_EQ (outsideFile.loadFileAsString(), "precious");

        const auto removedLine = "[I] Removed \"" + legacyDirectory.getFullPathName().toStdString() + "\" as part of maintenance";
        // Compares in both directions: the line must be there after a removal and must be missing
        // when there was nothing to remove.
        EXPECT_EQ (added.find (removedLine) != std::string::npos, c.expectRemovedLine) << added;
        EXPECT_EQ (added.find ("Failed to delete"), std::string::npos);
    }
}

//==============================================================================
TEST_F (LoggingSetupTest, UnopenableLogFileFallsBackToTheOtherSinks)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        // True if the logs folder itself cannot be made, false if only opening the file fails.
        bool folderFails;
    };

    // createDirectory also makes the parent folders, so in the second case the logs folder exists
    // and only the file is blocked. An ASSERT in these lambdas leaves just the lambda; the loop
    // goes on.
    const Case cases[] {
        { "a file where the logs folder should be", [this] { ASSERT_TRUE (logsDirectory.replaceWithText ("in the way")); }, true },
        { "a folder where the log file should be", [this] { ASSERT_TRUE (getLogFile().createDirectory().wasOk()); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.prepare();

        // Stands in as the default logger while the setup starts, so it receives what is logged
        // before the new logger is in place.
        ScopedCapturingLogger previousLogger;
        // Being optional, the setup can be built inside EXPECT_NO_THROW and destroyed before the
        // round ends.
        std::optional<LoggingSetup> setup;

        // The console is standard error: standard output belongs to the host.
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW (setup.emplace (makeOptions()));
        KDSP_LOG_INFO ("still logging after the fallback");
        const auto console = testing::internal::GetCapturedStderr();

        auto logger = spdlog::default_logger();
        EXPECT_EQ (logger->name(), "default");
        // The two other sinks remain; the file sink would be the third.
        EXPECT_EQ (logger->sinks().size(), 2u);
        EXPECT_EQ (findFileSink (logger), nullptr);

        // The folder failure is reported before the switch and lands in the previous logger, while
        // the failure to open the file, checked below, goes to the new one's console.
        EXPECT_EQ (previousLogger.log.countMessages ("Failed to create logfiles folder"), c.folderFails ? 1 : 0);
        EXPECT_NE (console.find ("Starting new log on"), std::string::npos) << console;
        EXPECT_NE (console.find ("[E] Failed to open log file (" + Logging::getLogFileName (logsDirectory) + "), logging without it: "), std::string::npos) << console;
        EXPECT_NE (console.find ("still logging after the fallback"), std::string::npos) << console;

        // The setup goes first, then whatever blocked the path, so that the next case starts
        // without a logs folder.
        setup.reset();
        logsDirectory.deleteRecursively (false);
    }
}

TEST_F (LoggingSetupTest, FactoryReturnsAProcessorEvenWhenTheLogFileCannotBeOpened)
{
    // createPluginFilter takes no options, so the default location has to be blocked instead of
    // the temporary one.
    const auto defaultLogFile = juce::File (Logging::getLogFileName (Logging::getLogsDirectory()));
    defaultLogFile.deleteRecursively (false);
    // A folder at the file's path lets the logs folder exist but makes opening the log file fail.
    ASSERT_TRUE (defaultLogFile.createDirectory().wasOk());

    std::unique_ptr<juce::AudioProcessor> processor;
    EXPECT_NO_THROW (processor.reset (createPluginFilter()));
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getName(), "Ormelt Delay");
    EXPECT_EQ (findFileSink (spdlog::default_logger()), nullptr);
    // The processor registers itself even without a log file.
    EXPECT_EQ (kdsp::PluginInstance::getNumInstances(), 1);

    processor.reset();
    EXPECT_EQ (kdsp::PluginInstance::getNumInstances(), 0);
    // Frees the path again, so that later setups in this process can open the default log.
    defaultLogFile.deleteRecursively (false);
}
} // namespace
