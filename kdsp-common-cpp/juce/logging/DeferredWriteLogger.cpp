/*
 * Splits logging by thread. A thread that may write empties the queue and then writes its own line
 * to the sinks; other threads copy their line into the queue and may wake the writer. Two locks
 * keep this apart: writeMutex is held for a whole pass over the sinks, queueMutex only while lines
 * move in or out. Where both are needed, writeMutex is taken first, and enqueue takes queueMutex
 * alone, so it never waits for a sink.
 */
#include "DeferredWriteLogger.h"

#include <juce_events/juce_events.h>

#include <spdlog/details/os.h>

#include <utility>

namespace kdsp
{
namespace
{
// Trivially destructible, so it registers nothing with the module's thread exit.
thread_local bool isWriterThread = false;
} // namespace

DeferredWriteLogger::ScopedWriterThread::ScopedWriterThread() : previous (isWriterThread)
{
    isWriterThread = true;
}

DeferredWriteLogger::ScopedWriterThread::~ScopedWriterThread()
{
    // Restoring the old flag instead of clearing it keeps the thread a writer when an inner guard
    // ends before an outer one.
    isWriterThread = previous;
}

bool DeferredWriteLogger::mayWriteOnThisThread()
{
    return isWriterThread || juce::MessageManager::existsAndIsCurrentThread();
}

//==============================================================================
DeferredWriteLogger::DeferredWriteLogger (std::string name, std::vector<spdlog::sink_ptr> sinksIn, std::size_t queueCapacity)
    : spdlog::logger (std::move (name), sinksIn.begin(), sinksIn.end()),
      capacity (std::max<std::size_t> (1, queueCapacity))
{
    // Both sides are reserved once: queueing and swapping never allocate for the vectors.
    queue.reserve (capacity);
    writing.reserve (capacity);
}

void DeferredWriteLogger::setWakeWriter (std::function<void()> wake)
{
    wakeWriter = std::move (wake);
}

std::shared_ptr<spdlog::logger> DeferredWriteLogger::clone (std::string name)
{
    // The copy shares the sinks but starts with its own empty queue; lines waiting here stay with
    // this logger.
    auto copy = std::make_shared<DeferredWriteLogger> (std::move (name), sinks_, capacity);
    copy->set_level (level());
    copy->flush_on (flush_level());
    copy->setWakeWriter (wakeWriter);
    return copy;
}

bool DeferredWriteLogger::hasQueuedWork() const
{
    std::lock_guard lock (queueMutex);
    return ! queue.empty() || dropped > 0 || flushRequested.load();
}

//==============================================================================
void DeferredWriteLogger::sink_it_ (const spdlog::details::log_msg& msg)
{
    if (! mayWriteOnThisThread())
    {
        enqueue (msg);
        return;
    }

    std::lock_guard lock (writeMutex);
    // Older queued lines go out under the same lock, so this line cannot overtake them.
    writeQueuedLocked();
    write (msg);
}

void DeferredWriteLogger::flush_()
{
    if (! mayWriteOnThisThread())
    {
        flushRequested = true;

        if (wakeWriter)
            wakeWriter();

        return;
    }

    writeQueued();
}

void DeferredWriteLogger::writeQueued()
{
    std::lock_guard lock (writeMutex);
    writeQueuedLocked();
    flushSinks();
}

void DeferredWriteLogger::enqueue (const spdlog::details::log_msg& msg)
{
    bool wake = false;

    {
        std::lock_guard lock (queueMutex);

        // A log_msg only refers to its text. The queue's element type copies it, so the line
        // outlives the logging call.
        if (queue.size() < capacity)
            queue.emplace_back (msg);
        else
            ++dropped;

        // Wake the writer for a line that must be flushed, and before the queue overflows.
        if (should_flush_ (msg))
            flushRequested = true;

        // With a capacity of 1024 the writer is woken from the 512th waiting line on, and again
        // for each line after that until the queue is emptied.
        wake = should_flush_ (msg) || queue.size() * 2 >= capacity;
    }

    if (wake && wakeWriter)
        wakeWriter();
}

void DeferredWriteLogger::writeQueuedLocked()
{
    std::size_t numDropped = 0;

    {
        std::lock_guard lock (queueMutex);
        // writing was cleared by the last pass, so the swap leaves queue empty with its reserved
        // space, and logging threads wait only for the swap, not for the sinks.
        writing.swap (queue);
        numDropped = std::exchange (dropped, 0);
    }

    for (const auto& msg : writing)
        write (msg);

    writing.clear();

    if (numDropped > 0)
    {
        // The dropped lines came after every line that made it into the queue.
        const auto text = fmt::format ("Log queue full: dropped {} lines", numDropped);
        const spdlog::details::log_msg note (spdlog::source_loc { __FILE__, __LINE__, SPDLOG_FUNCTION }, name_, spdlog::level::warn, text);
        write (note);
    }

    // The request is cleared before the flush, so one made while the sinks are flushing stays set
    // for the next pass.
    if (flushRequested.exchange (false))
        flushSinks();
}

void DeferredWriteLogger::write (const spdlog::details::log_msg& msg)
{
    // As spdlog's own logger: a failing sink is reported through the error handler, and the
    // other sinks still get the line.
    for (auto& sink : sinks_)
    {
        try
        {
            if (sink->should_log (msg.level))
                sink->log (msg);
        }
        catch (const std::exception& e)
        {
            err_handler_ (e.what());
        }
    }

    if (should_flush_ (msg))
        flushSinks();
}

void DeferredWriteLogger::flushSinks()
{
    for (auto& sink : sinks_)
    {
        try
        {
            sink->flush();
        }
        catch (const std::exception& e)
        {
            err_handler_ (e.what());
        }
    }
}
} // namespace kdsp
