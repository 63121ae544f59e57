#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

/** Move-only holder of a function that runs once: on reset, on replacement and on destruction. */
class DragGuard
{
public:
    DragGuard() = default;
    explicit DragGuard (std::function<void()> fn) : onRelease (std::move (fn)) {}

    DragGuard (DragGuard&& other) noexcept : onRelease (std::exchange (other.onRelease, {})) {}

    DragGuard& operator= (DragGuard&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            onRelease = std::exchange (other.onRelease, {});
        }

        return *this;
    }

    ~DragGuard() { reset(); }

    void reset()
    {
        if (auto fn = std::exchange (onRelease, {}))
            fn();
    }

    explicit operator bool() const noexcept { return static_cast<bool> (onRelease); }

private:
    std::function<void()> onRelease;

    JUCE_DECLARE_NON_COPYABLE (DragGuard)
};

/**
    Keeps a drag-to-scroll viewport from scrolling while the mouse drags on a control: sets the
    component's viewport-ignore-drag flag until the guard runs. A guard still held from an earlier
    press runs first. The component owns the guard, so the guard never outlives it.
*/
inline void protectDragFromViewport (juce::Component& component, DragGuard& guard)
{
    guard = DragGuard ([&component] { component.setViewportIgnoreDragFlag (false); });
    component.setViewportIgnoreDragFlag (true);
}
