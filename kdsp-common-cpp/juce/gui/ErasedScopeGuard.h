#pragma once

#include <functional>
#include <utility>

namespace kdsp
{
/**
    Holds a function and runs it once: when reset, when another guard is moved into it, or when
    destroyed. Move-only; a moved-from guard holds nothing. Later JUCE versions have the same
    thing as juce::ErasedScopeGuard.

    Typical use: a control that sets a flag on mouse-down keeps a guard that clears it again, so
    the flag is cleared on mouse-up, on the next mouse-down, or when the control goes away.
*/
class ErasedScopeGuard
{
public:
    ErasedScopeGuard() = default;

    explicit ErasedScopeGuard (std::function<void()> fn) noexcept : function (std::move (fn)) {}

    ErasedScopeGuard (ErasedScopeGuard&& other) noexcept : function (std::exchange (other.function, nullptr)) {}

    ErasedScopeGuard& operator= (ErasedScopeGuard&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            function = std::exchange (other.function, nullptr);
        }

        return *this;
    }

    ~ErasedScopeGuard() noexcept { reset(); }

    /** Runs the held function, if any, and then holds nothing. */
    void reset() noexcept
    {
        if (auto fn = std::exchange (function, nullptr))
            fn();
    }

    /** Forgets the held function without running it. */
    void release() noexcept { function = nullptr; }

    /** True while a function is held. */
    explicit operator bool() const noexcept { return function != nullptr; }

    ErasedScopeGuard (const ErasedScopeGuard&) = delete;
    ErasedScopeGuard& operator= (const ErasedScopeGuard&) = delete;

private:
    std::function<void()> function;
};
} // namespace kdsp
