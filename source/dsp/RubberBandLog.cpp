/*
 * Carries Rubber Band's messages from the thread that reports them to one that may write a log.
 * Logger turns each of the library's callbacks into a report, which copies the text and up to two
 * values into a fixed queue. flush empties that queue in one go and formats the messages
 * afterwards. All stretchers built here share one logger and one queue.
 */
#include "RubberBandLog.h"

#include <juce/logging/Log.h>

#include <juce_core/juce_core.h>
#include <rubberband/RubberBandStretcher.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Message
{
    // Keeps at most 159 characters and the terminator; longer text is cut.
    std::array<char, 160> text {};
    int numValues = 0;
    double first = 0.0;
    double second = 0.0;
};

/** A few messages at a time: a stretcher reports only on misuse or at construction. */
class MessageQueue
{
public:
    void push (const char* text, int numValues, double first, double second) noexcept
    {
        // Only tries the lock: the caller may be the audio thread, which must not spin while take
        // copies the messages out.
        const juce::SpinLock::ScopedTryLockType tryLock (lock);

        if (! tryLock.isLocked() || count == messages.size())
        {
            ++dropped;
            return;
        }

        auto& message = messages[count++];
        // strncpy adds no terminator when the text has 159 characters or more, so the last byte is
        // set by hand below.
        std::strncpy (message.text.data(), text != nullptr ? text : "", message.text.size() - 1);
        message.text.back() = '\0';
        message.numValues = numValues;
        message.first = first;
        message.second = second;
    }

    std::vector<Message> take (int& numDropped)
    {
        std::vector<Message> result;
        // Allocates before the lock is taken. The assign below then fits the reserved capacity,
        // and the lock is held for copying alone.
        result.reserve (messages.size());

        const juce::SpinLock::ScopedLockType scopedLock (lock);
        result.assign (messages.begin(), messages.begin() + static_cast<std::ptrdiff_t> (count));
        count = 0;
        numDropped = dropped;
        dropped = 0;
        return result;
    }

private:
    juce::SpinLock lock;
    std::array<Message, 32> messages;
    size_t count = 0;
    int dropped = 0;
};

MessageQueue& getQueue()
{
    static MessageQueue queue;
    return queue;
}

class Logger final : public RubberBand::RubberBandStretcher::Logger
{
public:
    void log (const char* message) override { RubberBandLog::report (message, 0, 0.0, 0.0); }
    void log (const char* message, double a) override { RubberBandLog::report (message, 1, a, 0.0); }
    void log (const char* message, double a, double b) override { RubberBandLog::report (message, 2, a, b); }
};
} // namespace

std::unique_ptr<RubberBand::RubberBandStretcher> RubberBandLog::makeStretcher (double sampleRate, int numChannels, int options)
{
    // The logger has no state of its own, so stretchers on different threads can share it.
    static const auto logger = std::make_shared<Logger>();

    auto stretcher = std::make_unique<RubberBand::RubberBandStretcher> (static_cast<size_t> (std::lround (sampleRate)),
                                                                        static_cast<size_t> (numChannels),
                                                                        logger,
                                                                        static_cast<RubberBand::RubberBandStretcher::Options> (options),
                                                                        1.0,
                                                                        1.0);
    // Writes out what the constructor has just reported, along with anything gathered earlier.
    // This logs and allocates, so stretchers are not to be built on the audio thread.
    flush();
    return stretcher;
}

void RubberBandLog::report (const char* message, int numValues, double first, double second) noexcept
{
    getQueue().push (message, numValues, first, second);
}

void RubberBandLog::flush()
{
    int dropped = 0;

    // take runs once, before the first pass, and has released the lock by then: slow logging does
    // not make reporting threads drop messages. It also fills in dropped, which is read after the
    // loop.
    for (const auto& message : getQueue().take (dropped))
    {
        const std::string text (message.text.data());

        // Chosen by the count, not by the values, so that a reported 0.0 is still printed.
        if (message.numValues == 2)
            KDSP_LOG_WARN ("Rubber Band: {} {} {}", text, message.first, message.second);
        else if (message.numValues == 1)
            KDSP_LOG_WARN ("Rubber Band: {} {}", text, message.first);
        else
            KDSP_LOG_WARN ("Rubber Band: {}", text);
    }

    if (dropped > 0)
        KDSP_LOG_WARN ("Rubber Band: {} more messages were dropped", dropped);
}
