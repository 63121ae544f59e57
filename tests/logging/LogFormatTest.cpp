/*
 * Checks the exact text of a log line and the sink that writes to a debugger. The format tests
 * build a message with a fixed time, thread and source position, pass it through the formatter
 * from Logging and compare the whole result. That works only while the fixture holds the time zone
 * still. The sink test replaces the debugger check and the output with lambdas, so no debugger is
 * needed.
 */
#include "LogTestSupport.h"

#include <juce/logging/DebuggerOutputSink.h>
#include <juce/logging/Logging.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace
{
using namespace logging_test;

/** Pins the local time zone to +05:30, so the offset field is checked too. */
class LogFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv ("TZ"))
            previousTimeZone = tz;

        // POSIX writes the offset with the opposite sign: "IST-5:30" is a zone 5:30 ahead of UTC,
        // shown as +05:30. The half hour also exposes an offset that drops its minutes.
        setenv ("TZ", "IST-5:30", 1);
        // The C library keeps the zone it has read until tzset makes it look at TZ again.
        tzset();
    }

    void TearDown() override
    {
        // An unset TZ must become unset again, since an empty value is not the same as none.
        if (previousTimeZone.has_value())
            setenv ("TZ", previousTimeZone->c_str(), 1);
        else
            unsetenv ("TZ");

        tzset();
    }

    // Reads the fields as local time, so TZ must already be pinned. tm counts years from 1900 and
    // months from 0, so March 2024 is 124 and 2. mktime stops at whole seconds; the microseconds
    // are added afterwards.
    static spdlog::log_clock::time_point localTime (int year, int month, int day, int hour, int minute, int second, int micros)
    {
        std::tm tm {};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = 0;

        return std::chrono::time_point_cast<spdlog::log_clock::duration> (std::chrono::system_clock::from_time_t (std::mktime (&tm))
                                                                          + std::chrono::microseconds (micros));
    }

    static std::string format (spdlog::level::level_enum level, const std::string& message)
    {
        // The source has a full path, so the expected "DelayThing.cpp" shows that the folders are
        // cut off.
        spdlog::details::log_msg msg (spdlog::source_loc { "/somewhere/source/plugin/DelayThing.cpp", 42, "DelayThing::doIt" },
                                      "default",
                                      level,
                                      message);
        msg.time = localTime (2024, 3, 5, 14, 7, 9, 123456);
        msg.thread_id = 4242;

        spdlog::memory_buf_t formatted;
        Logging::createFormatter()->format (msg, formatted);
        return fmt::to_string (formatted);
    }

    // Empty when TZ was not set before the test.
    std::optional<std::string> previousTimeZone;
};

TEST_F (LogFormatTest, ShortMessageIsPaddedTo64CharactersWithLocalTimeThreadAndSourceFile)
{
    // The message has 38 characters, so 26 spaces fill it to 64; one more space separates it from
    // the source.
    EXPECT_EQ (format (spdlog::level::info, "Updated latency to 4410 samples 100 ms"),
               "2024-03-05 14:07:09.123456+05:30 tid=4242 [I] "
               "Updated latency to 4410 samples 100 ms                          "
               " (DelayThing.cpp:42)\r\n");
}

TEST_F (LogFormatTest, MessagesAtAndBeyond64CharactersArePrintedWholeWithoutPadding)
{
    // 64 is the boundary where padding falls to zero; the longer message has 105 characters and
    // must not be cut.
    const std::string exactly64 (64, 'x');
    const std::string longer = std::string (100, 'y') + " tail";

    EXPECT_EQ (format (spdlog::level::info, exactly64),
               "2024-03-05 14:07:09.123456+05:30 tid=4242 [I] " + exactly64 + " (DelayThing.cpp:42)\r\n");
    EXPECT_EQ (format (spdlog::level::info, longer),
               "2024-03-05 14:07:09.123456+05:30 tid=4242 [I] " + longer + " (DelayThing.cpp:42)\r\n");
}

TEST_F (LogFormatTest, EachLevelShowsItsOneLetterUnpadded)
{
    const std::pair<spdlog::level::level_enum, const char*> cases[] {
        { spdlog::level::trace, "[T]" },
        { spdlog::level::debug, "[D]" },
        { spdlog::level::info, "[I]" },
        { spdlog::level::warn, "[W]" },
        { spdlog::level::err, "[E]" },
        { spdlog::level::critical, "[C]" },
    };

    for (const auto& [level, letter] : cases)
        EXPECT_EQ (format (level, "m"),
                   std::string ("2024-03-05 14:07:09.123456+05:30 tid=4242 ") + letter + " " + padMessage ("m") + " (DelayThing.cpp:42)\r\n")
            << letter;
}

//==============================================================================
TEST (DebuggerOutputSink, WritesFormattedLinesOnlyWhileADebuggerIsAttached)
{
    bool attached = false;
    std::vector<std::string> written;

    // attached is captured by reference, so changing it below changes the sink's answer from one
    // message to the next.
    auto sink = std::make_shared<kdsp::DebuggerOutputSink_mt> ([&attached] { return attached; },
                                                               [&written] (std::string_view text) { written.emplace_back (text); });
    sink->set_pattern ("%L %v");
    spdlog::logger logger ("debugger", sink);

    logger.info ("unseen");
    attached = true;
    logger.warn ("seen {}", 1);
    attached = false;
    logger.error ("unseen again");

    // A single entry shows that the first message was dropped, not held back until a debugger
    // came.
    ASSERT_EQ (written.size(), 1u);
    // The pattern yields only "W seen 1"; the "\r\n" comes in addition to it.
    EXPECT_EQ (written[0], "W seen 1\r\n");
}
} // namespace
