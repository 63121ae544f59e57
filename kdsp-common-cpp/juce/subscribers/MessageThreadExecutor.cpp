#include "MessageThreadExecutor.h"

namespace kdsp
{
MessageThreadExecutor::~MessageThreadExecutor()
{
    cancelPendingUpdate();
    std::lock_guard lock (mutex);
    queue.clear();
}

void MessageThreadExecutor::post (std::function<void()>&& fn)
{
    std::lock_guard lock (mutex);
    queue.push_back (std::move (fn));
    triggerAsyncUpdate();
}

void MessageThreadExecutor::handleAsyncUpdate()
{
    std::vector<std::function<void()>> pending;
    {
        std::lock_guard lock (mutex);
        pending.swap (queue);
    }

    for (auto& fn : pending)
        if (fn)
            fn();
}

bool MessageThreadExecutor::callOnMessageThread (const std::function<void()>& fn, double timeoutMs)
{
    if (! fn)
        return false;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return false;

    if (mm->isThisTheMessageThread())
    {
        fn();
        return true;
    }

    // The posted call may run after a timed-out caller has returned, so everything it touches
    // lives in shared storage rather than on the caller's stack.
    struct Call
    {
        std::function<void()> fn;
        juce::WaitableEvent done;
        std::atomic<bool> abandoned { false };
    };

    auto call = std::make_shared<Call>();
    call->fn = fn;

    const auto posted = juce::MessageManager::callAsync ([call]
    {
        if (! call->abandoned.load())
            call->fn();
        call->done.signal();
    });

    if (! posted)
        return false;

    const auto ran = call->done.wait (timeoutMs < 0.0 ? -1.0 : timeoutMs);

    if (! ran)
        call->abandoned = true;

    return ran;
}
} // namespace kdsp
