#pragma once

#include "LevelMeter.h"

#include <juce_events/juce_events.h>

#include <functional>

/**
    The one 30 Hz timer of the module that drains every live meter. The meters hold the strong
    references; a static weak reference finds the live timer, so the last meter to go destroys it
    and the next meter makes a new one.

    While a window shows meters, its display's refresh can pace the drains (see Pacer): they
    then ride on wake-ups the window has anyway, and what they make the window repaint is painted
    in the same refresh.
*/
class LevelMeter::SharedTimer : private juce::Timer
{
public:
    static constexpr int frequencyHz = 30;

    /**
        While one is alive, the drains follow its pace calls (a display's refresh, on the message
        thread) at 30 Hz on average, and the timer only watches that they keep coming: when none
        has come for a while (a window without a display, or one the system stops refreshing), the
        timer drains at 30 Hz again until the next one. Message thread only.
    */
    class Pacer
    {
    public:
        Pacer();
        ~Pacer();

        /** A refresh: drains when a tick is due (within half a 100 Hz refresh). */
        void pace();

        /** The same at a time of the caller's, in Time::getMillisecondCounterHiRes's scale. */
        void pace (double nowMs);

    private:
        std::shared_ptr<SharedTimer> timer;

        JUCE_DECLARE_NON_COPYABLE (Pacer)
    };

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

    /** True while the drains follow a pacer's calls rather than the timer's own ticks. */
    bool isPaced() const noexcept { return isTimerRunning() && getTimerInterval() == watchIntervalMs; }
    size_t getNumMeters() const;

    /** Timers alive in this module, including one whose destruction is still on its way to the message thread. */
    static int getNumLiveInstances() noexcept { return liveInstances.load(); }

private:
    SharedTimer();

    void timerCallback() override;
    void drain (double nowMs);
    void pace (double nowMs);
    void startOwnTicks();

    static constexpr double periodMs = 1000.0 / frequencyHz;
    // How early a paced tick may come: half a refresh at 100 Hz keeps the average at 30 Hz.
    static constexpr double earlinessMs = 5.0;
    // How long paces may stay away before the timer ticks on its own, and how often it looks.
    static constexpr double paceTimeoutMs = 250.0;
    static constexpr int watchIntervalMs = 250;

    static void destroy (SharedTimer* timer);

    juce::CriticalSection listLock;
    sbkt::SubscriberList<LevelMeter> meters;

    std::atomic<int> numPacers { 0 };
    double nextTickMs = 0.0, lastPaceMs = 0.0; // message thread

    static inline std::atomic<int> liveInstances { 0 };
};
