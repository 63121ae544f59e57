#pragma once

#include <JuceHeader.h>
#include <support/TestHelpers.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace logging_test
{
/** Keeps every message with its level and source location. */
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    struct Entry
    {
        spdlog::level::level_enum level;
        std::string message;
        std::string file;
        int line;
    };

    std::vector<Entry> getEntries()
    {
        std::lock_guard lock (mutex_);
        return entries;
    }

    std::vector<std::string> getMessages()
    {
        std::vector<std::string> messages;

        for (auto& e : getEntries())
            messages.push_back (e.message);

        return messages;
    }

    long countMessages (const std::string& message)
    {
        const auto messages = getMessages();
        return std::count (messages.begin(), messages.end(), message);
    }

protected:
    void sink_it_ (const spdlog::details::log_msg& msg) override
    {
        entries.push_back ({ msg.level,
                             std::string (msg.payload.data(), msg.payload.size()),
                             msg.source.filename != nullptr ? msg.source.filename : "",
                             msg.source.line });
    }

    void flush_() override {}

private:
    std::vector<Entry> entries;
};

/** Puts back whatever default logger was there before, so later tests in the binary still log. */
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

/** A default logger that only captures, for the lifetime of the object. */
class ScopedCapturingLogger
{
public:
    ScopedCapturingLogger()
    {
        auto logger = std::make_shared<spdlog::logger> ("capture", sink);
        logger->set_level (spdlog::level::trace);
        spdlog::set_default_logger (logger);
    }

    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();

private:
    ScopedDefaultLoggerRestorer restorer;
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
