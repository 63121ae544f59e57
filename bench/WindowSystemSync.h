#pragma once

namespace bench_support
{
/**
    Sends what JUCE's X connection holds, waits until the server has handled it, and hands the
    events that came back to JUCE.

    JUCE reads X events only when the connection's socket wakes its loop. Events that a round trip
    has already pulled into Xlib's queue (a new window's exposure among them) wait there until
    some later event arrives, which under Xvfb with audio playing can take seconds. A window's
    first exposure paint would then land in what is measured as idle.
*/
void syncWithWindowSystem();
} // namespace bench_support
