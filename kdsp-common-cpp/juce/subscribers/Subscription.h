/*
 * Holds a removal function and runs it at most once, whether on request, on destruction or on
 * being overwritten; moving hands that duty over and leaves the source empty.
 */
#pragma once

#include <functional>
#include <utility>

namespace sbkt
{
/** Move-only handle that removes a subscriber from its list when it runs or is destroyed. */
class Subscription
{
public:
    Subscription() = default;
    explicit Subscription (std::function<void()> remover) : remove (std::move (remover)) {}

    Subscription (Subscription&& other) noexcept : remove (std::exchange (other.remove, {})) {}

    Subscription& operator= (Subscription&& other) noexcept
    {
        if (this != &other)
        {
            unsubscribe();
            remove = std::exchange (other.remove, {});
        }
        return *this;
    }

    Subscription (const Subscription&) = delete;
    Subscription& operator= (const Subscription&) = delete;

    ~Subscription() { unsubscribe(); }

    void unsubscribe()
    {
        // Emptied before the call, so a remover that reaches this handle again finds nothing to
        // run.
        if (auto fn = std::exchange (remove, {}))
            fn();
    }

    bool isEmpty() const noexcept { return ! remove; }

private:
    std::function<void()> remove;
};
} // namespace sbkt
