/*
 * Passes a viewport's scroll changes on to its subscribers, and builds on that to keep several
 * viewports at one position. JUCE calls visibleAreaChanged on the viewport, the list calls its
 * subscribers, and a Synchronizer, itself a Subscriber, moves its other entries. A Synchronizer
 * joins through add, which holds one subscription per viewport; subscribe holds just one in all.
 */
#include "CustomViewport.h"

#include <algorithm>

CustomViewport::CustomViewport() : juce::Viewport (juce::String()) {}

CustomViewport::~CustomViewport() = default;

void CustomViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    subscribers.call ([this, &newVisibleArea] (Subscriber& s) { s.visibleAreaChanged (*this, newVisibleArea); });
}

//==============================================================================
CustomViewport::Subscriber::~Subscriber()
{
    subscription.unsubscribe();
}

void CustomViewport::Subscriber::subscribe (CustomViewport& viewport)
{
    subscription.unsubscribe();
    subscription = viewport.getSubscribers().add (this);
    // Called directly and not through the list, so the subscribers already there get no extra
    // report.
    visibleAreaChanged (viewport, viewport.getViewArea());
}

//==============================================================================
CustomViewport::Synchronizer::~Synchronizer()
{
    // Leave every list before the entries' weak references go.
    for (auto& entry : entries)
        entry.subscription.unsubscribe();
}

void CustomViewport::Synchronizer::add (CustomViewport& viewport, Mode mode)
{
    // The weak reference to a destroyed viewport yields null, so its entry stays in the list but
    // matches nothing.
    const auto known = std::any_of (entries.begin(), entries.end(), [&viewport] (const Entry& e) { return e.viewport.get() == &viewport; });

    if (known)
        return;

    // Joining copies no position; the viewports line up at the next scroll of one of them.
    entries.push_back ({ juce::WeakReference<juce::Component> (&viewport), mode, viewport.getSubscribers().add (this) });
}

void CustomViewport::Synchronizer::visibleAreaChanged (CustomViewport& source, const juce::Rectangle<int>&)
{
    // The moves below make the other viewports report back; those echoes are ignored.
    if (updating)
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);

    const auto sourceEntry = std::find_if (entries.begin(), entries.end(), [&source] (const Entry& e) { return e.viewport.get() == &source; });

    if (sourceEntry == entries.end())
        return;

    // With a Horizontal source at (50, 0), a target at (10, 30) goes to (50, 30), whatever the
    // target's own mode is.
    const auto mode = sourceEntry->mode;
    const auto from = source.getViewPosition();

    for (auto& entry : entries)
    {
        auto* target = dynamic_cast<CustomViewport*> (entry.viewport.get());

        if (target == nullptr || target == &source)
            continue;

        const auto own = target->getViewPosition();

        switch (mode)
        {
            case Mode::Horizontal: target->setViewPosition (from.x, own.y); break;
            case Mode::Vertical: target->setViewPosition (own.x, from.y); break;
            case Mode::Both: target->setViewPosition (from); break;
        }
    }
}
