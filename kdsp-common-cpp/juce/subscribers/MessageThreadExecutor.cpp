#include "MessageThreadExecutor.h"

#include <atomic>
#include <memory>

namespace kdsp
{
MessageThreadExecutor::~MessageThreadExecutor()
{
    cancelPendingUpdate();

    // Destroyed outside the lock: a queued function's captures may post to this executor as
    // they go.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock (mutex);
        dropped.swap (queue);
    }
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

namespace
{
/**
    One posted call, shared between the waiting caller and the message loop, so that a
    delivery after the caller gave up touches nothing of the caller's.

    Exactly one side moves it out of Pending: the delivery (Running, then Done), the caller
    giving up (Abandoned), or the message loop dropping the message unrun (Dropped).
*/
struct PendingCall
{
    enum State
    {
        Pending,
        Running,
        Done,
        Abandoned,
        Dropped
    };

    explicit PendingCall (const std::function<void()>& f) : fn (f) {}

    bool claim (State from, State to) { return state.compare_exchange_strong (from, to); }

    std::function<void()> fn;
    juce::WaitableEvent finished { true };
    std::atomic<State> state { Pending };
};

/**
    Shared by every copy of the posted message: when the last copy goes without having run (the
    message loop dropped it at shutdown), the caller stops waiting.
*/
std::shared_ptr<void> makeDropSignal (const std::shared_ptr<PendingCall>& call)
{
    return std::shared_ptr<void> (nullptr, [call] (void*) {
        if (call->claim (PendingCall::Pending, PendingCall::Dropped))
            call->finished.signal();
    });
}
} // namespace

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

    auto call = std::make_shared<PendingCall> (fn);

    const auto posted = juce::MessageManager::callAsync ([call, dropSignal = makeDropSignal (call)] {
        auto& c = *call;

        // The caller may have given up already: its function may refer to its stack.
        if (! c.claim (PendingCall::Pending, PendingCall::Running))
            return;

        c.fn();
        c.state = PendingCall::Done;
        c.finished.signal();
    });

    // Refused (the message loop is shutting down): nothing will ever run it.
    if (! posted)
        return false;

    if (call->finished.wait (timeoutMs < 0.0 ? -1.0 : timeoutMs))
        return call->state.load() == PendingCall::Done;

    // Timed out. If the delivery has started meanwhile, it is using the caller's function right
    // now, so wait for it to finish rather than return under its feet.
    if (call->claim (PendingCall::Pending, PendingCall::Abandoned))
        return false;

    call->finished.wait (-1.0);
    return call->state.load() == PendingCall::Done;
}
} // namespace kdsp
