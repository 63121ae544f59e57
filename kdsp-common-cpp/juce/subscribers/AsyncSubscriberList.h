#pragma once

#include "MessageThreadExecutor.h"
#include "SubscriberList.h"

namespace kdsp
{
/** A subscriber list whose asynchronous calls are delivered on the message thread, in order. */
template <typename T>
class AsyncSubscriberList
{
public:
    sbkt::Subscription add (T* subscriber) { return list.add (subscriber); }

    void call (const std::function<void (T&)>& fn, T* except = nullptr) const { list.call (fn, except); }

    void callAsync (std::function<void (T&)> fn, T* except = nullptr)
    {
        executor.post ([this, fn = std::move (fn), except] { list.call (fn, except); });
    }

    size_t size() const noexcept { return list.size(); }

    /** Delivers the calls posted so far, at once. */
    void deliverPending() { executor.runPending(); }

private:
    sbkt::SubscriberList<T> list;
    MessageThreadExecutor executor;
};
} // namespace kdsp
