/*
 * Redirects the default spdlog logger into memory so that tests can check what was logged. The
 * constructor remembers the logger's sinks and level before replacing them, and the destructor
 * puts both back. Messages arrive through the nested sink, and the query methods work on copies
 * taken under its lock.
 */
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/**
    Collects what the default logger writes while it lives (instead of its usual sinks), then
    puts the logger back as it was.
*/
class LogCapture
{
public:
    struct Line
    {
        spdlog::level::level_enum level;
        std::string message;
    };

    LogCapture()
        : logger (spdlog::default_logger()),
          previousLevel (logger->level()),
          previousSinks (logger->sinks()),
          sink (std::make_shared<Sink>())
    {
        logger->sinks() = { sink };
        /* Trace is the lowest level, so the logger's own threshold holds no message back. */
        logger->set_level (spdlog::level::trace);
    }

    ~LogCapture()
    {
        logger->sinks() = previousSinks;
        logger->set_level (previousLevel);
    }

    LogCapture (const LogCapture&) = delete;
    LogCapture& operator= (const LogCapture&) = delete;

    std::vector<Line> lines() const
    {
        std::lock_guard lock (sink->linesMutex);
        return sink->captured;
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> result;
        for (const auto& line : lines())
            result.push_back (line.message);
        return result;
    }

    bool contains (spdlog::level::level_enum level, const std::string& message) const
    {
        /* One copy serves both iterators; two calls to lines() would give iterators into different
           vectors. */
        const auto all = lines();
        return std::any_of (all.begin(), all.end(), [&] (const Line& l) { return l.level == level && l.message == message; });
    }

    void clear()
    {
        std::lock_guard lock (sink->linesMutex);
        sink->captured.clear();
    }

private:
    struct Sink : spdlog::sinks::base_sink<std::mutex>
    {
        void sink_it_ (const spdlog::details::log_msg& msg) override
        {
            std::lock_guard lock (linesMutex);
            /* The payload is a view with a length and is only valid during this call, so the text
               is copied out. */
            captured.push_back ({ msg.level, std::string (msg.payload.data(), msg.payload.size()) });
        }

        void flush_() override {}

        /* Separate from the mutex base_sink holds around sink_it_, which is protected there and
           out of reach for LogCapture's readers. */
        mutable std::mutex linesMutex;
        std::vector<Line> captured;
    };

    std::shared_ptr<spdlog::logger> logger;
    spdlog::level::level_enum previousLevel;
    std::vector<spdlog::sink_ptr> previousSinks;
    std::shared_ptr<Sink> sink;
};
