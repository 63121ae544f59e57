#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>
#include <vector>

namespace kdsp
{
/** Runs posted functions on the message thread, in posting order. */
class MessageThreadExecutor : private juce::AsyncUpdater
{
public:
    MessageThreadExecutor() = default;
    ~MessageThreadExecutor() override;

    /** May be called from any thread; the function runs later on the message thread. */
    void post (std::function<void()>&& fn);

    /**
        Runs fn on the message thread and waits for it: at once when called there, else posted.
        A negative time-out waits without limit. Returns true when fn ran; false for an empty
        function, without a message manager, when the post is refused, or when the time ran
        out (fn is then never run, so it may safely refer to the caller's stack).
    */
    static bool callOnMessageThread (const std::function<void()>& fn, double timeoutMs);

    /** Runs whatever is queued now; for callers that drive the message thread themselves. */
    void runPending()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        handleAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override;

    std::mutex mutex;
    std::vector<std::function<void()>> queue;
};
} // namespace kdsp
