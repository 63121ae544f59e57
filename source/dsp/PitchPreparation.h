#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

/**
    The tap list's own thread for what pitch shifting needs ahead of time: shifted inputs and
    shifters take tens of milliseconds each to prepare, which neither the audio thread nor the
    message thread can spare. It runs the job it is given when asked, and now and then anyway
    (the audio thread never asks: it only leaves marks the job reads).

    It starts with the first request and is gone when the object is.
*/
class PitchPreparation : private juce::Thread
{
public:
    /** job runs on the thread; it may check shouldStop() between long steps. */
    explicit PitchPreparation (std::function<void (PitchPreparation&)> job);
    ~PitchPreparation() override;

    /** Any thread but the audio thread: runs the job soon. */
    void request();

    /** Stops the thread, after the job in progress; later requests start it again. */
    void stop();

    bool shouldStop() const { return threadShouldExit(); }

private:
    void run() override;

    std::function<void (PitchPreparation&)> job;
    juce::WaitableEvent wakeUp;
    std::mutex startMutex;
};
