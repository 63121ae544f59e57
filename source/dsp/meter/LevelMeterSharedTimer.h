#pragma once

#include "LevelMeter.h"

#include <juce_events/juce_events.h>

#include <functional>

/**
    The one 30 Hz timer of the module that drains every live meter. The meters hold the strong
    references; a static weak reference finds the live timer, so the last meter to go destroys it
    and the next meter makes a new one.
*/
class LevelMeter::SharedTimer : private juce::Timer
{
public:
    static constexpr int frequencyHz = 30;

    ~SharedTimer() override;

    static std::shared_ptr<SharedTimer> getInstance();

    /** Adds a meter (any thread), starting the timer if it had nothing to drain. */
    sbkt::Subscription addMeter (LevelMeter& meter);

    /**
        Runs fn with the meter list locked, so that it cannot overlap a drain. Used by a meter that
        leaves, which may happen off the message thread.
    */
    void withListLocked (const std::function<void()>& fn);

    bool isRunning() const noexcept { return isTimerRunning(); }
    size_t getNumMeters() const;

    /** Timers alive in this module, including one whose destruction is still on its way to the message thread. */
    static int getNumLiveInstances() noexcept { return liveInstances.load(); }

private:
    SharedTimer();

    void timerCallback() override;

    static void destroy (SharedTimer* timer);

    juce::CriticalSection listLock;
    sbkt::SubscriberList<LevelMeter> meters;

    static inline std::atomic<int> liveInstances { 0 };
};
