#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace testing_support
{
/** Sends the default logger's lines to a buffer while alive, then puts the previous logger back. */
class CapturedLog
{
public:
    struct Line
    {
        spdlog::level::level_enum level;
        std::string text;
    };

    CapturedLog()
        : previous (spdlog::default_logger()),
          sink (std::make_shared<spdlog::sinks::ringbuffer_sink_mt> (100000))
    {
        auto logger = std::make_shared<spdlog::logger> ("captured", sink);
        logger->set_level (spdlog::level::trace);
        spdlog::set_default_logger (logger);
    }

    ~CapturedLog()
    {
        spdlog::set_default_logger (previous);
    }

    std::vector<Line> lines() const
    {
        std::vector<Line> result;

        for (const auto& raw : sink->last_raw())
            result.push_back ({ raw.level, std::string (raw.payload.data(), raw.payload.size()) });

        return result;
    }

    /** Lines at this level whose text contains the fragment. */
    int count (spdlog::level::level_enum level, const std::string& fragment) const
    {
        const auto all = lines();
        return static_cast<int> (std::count_if (all.begin(), all.end(), [&] (const Line& l)
        {
            return l.level == level && l.text.find (fragment) != std::string::npos;
        }));
    }

    /** Lines at this level or above. */
    int countAtLeast (spdlog::level::level_enum level) const
    {
        const auto all = lines();
        return static_cast<int> (std::count_if (all.begin(), all.end(), [&] (const Line& l) { return l.level >= level; }));
    }

    std::string dump() const
    {
        std::string text;

        for (const auto& l : lines())
            text += std::string (spdlog::level::to_string_view (l.level).data()) + ": " + l.text + "\n";

        return text;
    }

private:
    std::shared_ptr<spdlog::logger> previous;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};
} // namespace testing_support
