#pragma once

#include <juce/gui/ErasedScopeGuard.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps a drag-to-scroll viewport from scrolling while the mouse drags on a control: sets the
    component's viewport-ignore-drag flag until the guard runs (on mouse-up, the next mouse-down
    or the control's destruction). A guard still held from an earlier press runs first. The
    component owns the guard, so the guard never outlives it.
*/
inline void protectDragFromViewport (juce::Component& component, kdsp::ErasedScopeGuard& guard)
{
    guard = kdsp::ErasedScopeGuard ([&component] { component.setViewportIgnoreDragFlag (false); });
    component.setViewportIgnoreDragFlag (true);
}
