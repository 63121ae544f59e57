#pragma once

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <functional>
#include <mutex>
#include <string_view>

namespace kdsp
{
namespace debugger_output
{
/** True while a debugger is attached; cheap enough to ask for every line. */
bool isDebuggerAttached();

/** Writes one formatted line where the attached debugger shows it. */
void write (std::string_view text);
void flush();
} // namespace debugger_output

/** Sends log lines to the debugger's output, and only while a debugger is attached. */
template <typename Mutex>
class DebuggerOutputSink final : public spdlog::sinks::base_sink<Mutex>
{
public:
    using AttachedCheck = std::function<bool()>;
    using Writer = std::function<void (std::string_view)>;

    DebuggerOutputSink()
        : DebuggerOutputSink (debugger_output::isDebuggerAttached, debugger_output::write)
    {
    }

    DebuggerOutputSink (AttachedCheck attachedCheck, Writer writer)
        : isAttached (std::move (attachedCheck)), writeLine (std::move (writer))
    {
    }

protected:
    void sink_it_ (const spdlog::details::log_msg& msg) override
    {
        if (! isAttached())
            return;

        spdlog::memory_buf_t formatted;
        this->formatter_->format (msg, formatted);
        writeLine (std::string_view (formatted.data(), formatted.size()));
    }

    void flush_() override
    {
        debugger_output::flush();
    }

private:
    AttachedCheck isAttached;
    Writer writeLine;
};

using DebuggerOutputSink_mt = DebuggerOutputSink<std::mutex>;
using DebuggerOutputSink_st = DebuggerOutputSink<spdlog::details::null_mutex>;
} // namespace kdsp
