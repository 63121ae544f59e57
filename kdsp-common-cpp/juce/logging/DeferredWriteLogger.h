#pragma once

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/logger.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kdsp
{
/**
    spdlog's logger, except that only the message thread and the log writer thread touch the
    sinks. Hosts call into a plug-in from their audio and realtime threads too (prepareToPlay,
    layout changes, state): a line logged there goes into a bounded queue instead, and the writer
    puts it into the sinks, so that such a thread never waits for a file, a console or the lock
    of a thread that does.

    The lines keep their text, time, thread id and source location, and their order: a thread
    that writes first empties the queue. A line at the flush level still flushes the sinks once
    it is written. When the queue is full, newer lines are dropped (never waited for) and the
    next write notes how many.
*/
class DeferredWriteLogger final : public spdlog::logger
{
public:
    static constexpr std::size_t defaultQueueCapacity = 1024;

    DeferredWriteLogger (std::string name, std::vector<spdlog::sink_ptr> sinks, std::size_t queueCapacity = defaultQueueCapacity);

    /** Called on the logging thread when a line to be flushed, a flush or a filling queue waits
        for the writer. It must not block. Set it before the logger is shared. */
    void setWakeWriter (std::function<void()> wake);

    /** Writes the queued lines and flushes the sinks on the calling thread, whichever it is. */
    void writeQueued();

    bool hasQueuedWork() const;

    /** While alive, the calling thread writes to the sinks itself: the log writer's thread. */
    class ScopedWriterThread
    {
    public:
        ScopedWriterThread();
        ~ScopedWriterThread();

    private:
        bool previous;
    };

    /** True on the threads that write to the sinks themselves. */
    static bool mayWriteOnThisThread();

    std::shared_ptr<spdlog::logger> clone (std::string name) override;

protected:
    void sink_it_ (const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void enqueue (const spdlog::details::log_msg& msg);
    void writeQueuedLocked();
    void write (const spdlog::details::log_msg& msg);
    void flushSinks();

    const std::size_t capacity;

    // Held only to move lines in and out, never while a sink writes.
    mutable std::mutex queueMutex;
    std::vector<spdlog::details::log_msg_buffer> queue;
    std::size_t dropped = 0;
    std::atomic<bool> flushRequested { false };

    // Held while the sinks write, so that lines reach them in order.
    std::mutex writeMutex;
    std::vector<spdlog::details::log_msg_buffer> writing;

    std::function<void()> wakeWriter;
};
} // namespace kdsp
