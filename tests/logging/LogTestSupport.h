#pragma once

#include <JuceHeader.h>
#include <support/CapturedLog.h>
#include <support/TestHelpers.h>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace logging_test
{
/**
    Puts back whatever default logger was there before, and the registry's level, so later tests
    in the binary still log. Code under test here replaces the default logger itself.
*/
class ScopedDefaultLoggerRestorer
{
public:
    ScopedDefaultLoggerRestorer() : previous (spdlog::default_logger()) {}

    ~ScopedDefaultLoggerRestorer()
    {
        spdlog::set_default_logger (previous);
        spdlog::set_level (spdlog::level::trace);
    }

private:
    std::shared_ptr<spdlog::logger> previous;
};

/** A captured log that also puts the registry's level back afterwards. */
struct ScopedCapturingLogger
{
    ScopedDefaultLoggerRestorer restorer;
    testing_support::CapturedLog log;
};

/** A fresh folder that is removed with everything in it (links are removed, not followed). */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("ormelt-logging-test", {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively (false); }

    const juce::File folder;
};

inline std::string readFile (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

/** Splits on "\r\n" only, so a line end of another kind stays visible inside a line. */
inline std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;

    for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 2;
    }

    if (start < text.size())
        lines.push_back (text.substr (start));

    return lines;
}

inline std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> findFileSink (const std::shared_ptr<spdlog::logger>& logger)
{
    for (auto& s : logger->sinks())
        if (auto file = std::dynamic_pointer_cast<spdlog::sinks::rotating_file_sink_mt> (s))
            return file;

    return {};
}

inline std::string padMessage (std::string message)
{
    if (message.size() < 64)
        message.append (64 - message.size(), ' ');

    return message;
}
} // namespace logging_test
