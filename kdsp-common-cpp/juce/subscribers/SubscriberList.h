#pragma once

#include "Subscription.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace sbkt
{
/**
    A list of observers with a per-observer add count.

    The entries live in a shared vector so that a subscription which outlives the list only
    edits the orphaned vector. Not locked: callers keep add, remove and call on one thread at a
    time (the owner decides which).

    A call walks a snapshot of the subscribers, so an observer may subscribe or unsubscribe
    itself or others from inside its callback. Subscribers removed during the walk are skipped;
    subscribers added during the walk are first called by the next call. Entries carry a serial
    so that an observer destroyed during the walk and a new one created at its address are
    told apart.
*/
template <typename T>
class SubscriberList
{
public:
    struct SubscriberAndCount
    {
        T* subscriber = nullptr;
        std::uint64_t count = 0;
        std::uint64_t serial = 0;
    };

    using Entries = std::vector<SubscriberAndCount>;

    SubscriberList() : entries (std::make_shared<Entries>()) {}

    SubscriberList (const SubscriberList&) = delete;
    SubscriberList& operator= (const SubscriberList&) = delete;

    Subscription add (T* subscriber)
    {
        if (subscriber == nullptr)
            return {};

        auto& list = *entries;
        auto found = std::find_if (list.begin(), list.end(), [subscriber] (const auto& e) { return e.subscriber == subscriber; });

        if (found != list.end())
            ++found->count;
        else
            list.push_back ({ subscriber, 1, nextSerial.fetch_add (1, std::memory_order_relaxed) });

        return Subscription ([vector = entries, subscriber] { remove (vector, subscriber); });
    }

    void call (const std::function<void (T&)>& fn, T* except = nullptr) const
    {
        if (! fn)
            return;

        const auto& list = *entries;

        if (list.empty())
            return;

        if (list.size() == 1)
        {
            // Common case: no snapshot needed, but the entry may still go away during the call.
            if (auto* s = list.front().subscriber; s != except)
                fn (*s);
            return;
        }

        // The snapshot sits on the stack for the usual few observers (a meter hands every level
        // message to its observers, many times a second); its entries have no initialisers, so
        // nothing clears them before they are copied in. A longer list (a timer's many meters)
        // borrows the previous call's storage; a call from inside a callback finds none to borrow
        // and makes its own.
        constexpr size_t inlineCapacity = 16;
        Entry inlineSnapshot[inlineCapacity];
        Entry* snapshot = inlineSnapshot;
        const auto count = list.size();
        std::vector<Entry> heapSnapshot;

        if (count > inlineCapacity)
        {
            heapSnapshot = std::exchange (spareSnapshot, {});
            heapSnapshot.resize (count);
            snapshot = heapSnapshot.data();
        }

        for (size_t i = 0; i < count; ++i)
            snapshot[i] = { list[i].subscriber, list[i].serial };

        for (size_t i = 0; i < count; ++i)
        {
            const auto [s, serial] = snapshot[i];

            if (s == except)
                continue;

            // Entries are appended with ever larger serials and erased in place, so the list stays
            // sorted by serial.
            const auto found = std::lower_bound (list.begin(), list.end(), serial, [] (const SubscriberAndCount& e, std::uint64_t value) { return e.serial < value; });

            if (found != list.end() && found->serial == serial)
                fn (*s);
        }

        if (heapSnapshot.capacity() > spareSnapshot.capacity())
            spareSnapshot = std::move (heapSnapshot);
    }

    static void remove (const std::shared_ptr<Entries>& vector, T* subscriber)
    {
        if (vector == nullptr)
            return;

        auto& list = *vector;

        for (auto it = list.begin(); it != list.end(); ++it)
        {
            if (it->subscriber != subscriber)
                continue;

            if (it->count >= 2)
                --it->count;
            else
                list.erase (it);

            return;
        }
    }

    size_t size() const noexcept { return entries->size(); }

    /** The add count of a subscriber, 0 when it is not in the list. */
    std::uint64_t countOf (const T* subscriber) const
    {
        for (const auto& e : *entries)
            if (e.subscriber == subscriber)
                return e.count;
        return 0;
    }

private:
    struct Entry
    {
        T* subscriber;
        std::uint64_t serial;
    };

    static inline std::atomic<std::uint64_t> nextSerial { 1 };

    // Storage a long list's call keeps for the next one (calls come from one thread at a time).
    mutable std::vector<Entry> spareSnapshot;

    std::shared_ptr<Entries> entries;
};
} // namespace sbkt
