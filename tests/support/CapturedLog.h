#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support
{
/**
    Makes the default logger one that only captures, while alive, then puts the previous default
    logger back. Captures from every thread, with each line's level, text and source location.
*/
class CapturedLog
{
public:
    struct Line
    {
        spdlog::level::level_enum level;
        std::string text;
        std::string file;
        int line = 0;
    };

    CapturedLog()
        : previous (spdlog::default_logger()),
          sink (std::make_shared<Sink>())
    {
        auto logger = std::make_shared<spdlog::logger> ("captured", sink);
        logger->set_level (spdlog::level::trace);
        spdlog::set_default_logger (logger);
    }

    ~CapturedLog()
    {
        spdlog::set_default_logger (previous);
    }

    CapturedLog (const CapturedLog&) = delete;
    CapturedLog& operator= (const CapturedLog&) = delete;

    std::vector<Line> lines() const
    {
        std::lock_guard lock (sink->linesMutex);
        return sink->captured;
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> result;

        for (const auto& l : lines())
            result.push_back (l.text);

        return result;
    }

    /** Lines at this level whose text contains the fragment. */
    int count (spdlog::level::level_enum level, const std::string& fragment) const
    {
        const auto all = lines();
        return static_cast<int> (std::count_if (all.begin(), all.end(), [&] (const Line& l) {
            return l.level == level && l.text.find (fragment) != std::string::npos;
        }));
    }

    /** Lines whose whole text is this message, at any level. */
    int countMessages (const std::string& message) const
    {
        const auto all = messages();
        return static_cast<int> (std::count (all.begin(), all.end(), message));
    }

    /** Whether a line at this level has exactly this text. */
    bool contains (spdlog::level::level_enum level, const std::string& message) const
    {
        const auto all = lines();
        return std::any_of (all.begin(), all.end(), [&] (const Line& l) { return l.level == level && l.text == message; });
    }

    /** Lines at this level or above. */
    int countAtLeast (spdlog::level::level_enum level) const
    {
        const auto all = lines();
        return static_cast<int> (std::count_if (all.begin(), all.end(), [&] (const Line& l) { return l.level >= level; }));
    }

    void clear()
    {
        std::lock_guard lock (sink->linesMutex);
        sink->captured.clear();
    }

    std::string dump() const
    {
        std::string text;

        for (const auto& l : lines())
            text += std::string (spdlog::level::to_string_view (l.level).data()) + ": " + l.text + "\n";

        return text;
    }

private:
    struct Sink : spdlog::sinks::base_sink<std::mutex>
    {
        void sink_it_ (const spdlog::details::log_msg& msg) override
        {
            std::lock_guard lock (linesMutex);
            captured.push_back ({ msg.level,
                                  std::string (msg.payload.data(), msg.payload.size()),
                                  msg.source.filename != nullptr ? msg.source.filename : "",
                                  msg.source.line });
        }

        void flush_() override {}

        mutable std::mutex linesMutex;
        std::vector<Line> captured;
    };

    std::shared_ptr<spdlog::logger> previous;
    std::shared_ptr<Sink> sink;
};
} // namespace testing_support
