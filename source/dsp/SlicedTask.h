#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/**
    Runs a job on the message thread a slice at a time, so that the loop goes on serving the
    editor and the host in between: a slice takes steps until it has used its time (at least one
    step), and the next slice comes from a timer, after whatever the loop has waiting. A message
    that posted itself again would not do: some platforms' loops deliver every posted message
    before they look at input again.

    Message thread only. Destroying or cancelling it drops what is left, without another step.
*/
class SlicedTask : private juce::Timer
{
public:
    /** About a frame of the editor at 60 Hz, less what the frame itself needs. */
    static constexpr double sliceMilliseconds = 10.0;

    SlicedTask() = default;
    ~SlicedTask() override;

    /** Replaces any job in progress, and runs the first slice at once. The step returns true
        while there is more to do. A step may start or cancel this task itself. */
    void start (std::function<bool()> step);
    void cancel() noexcept;
    /** Takes every step that is left now, for a caller that has to wait for the whole job. */
    void finish();
    bool isRunning() const noexcept { return step != nullptr; }

    /** How many tasks have a job in progress: at 0 the message loop has none of their slices
        left to run. */
    static int getNumRunning() noexcept { return numRunning; }

private:
    void timerCallback() override;
    void runSlice();
    void setStep (std::shared_ptr<std::function<bool()>> newStep) noexcept;

    static inline std::atomic<int> numRunning { 0 };

    // Shared, so that a slice keeps the step (and what it holds) alive while it runs, even if
    // the step replaces it.
    std::shared_ptr<std::function<bool()>> step;
    std::uint64_t starts = 0;

    JUCE_DECLARE_NON_COPYABLE (SlicedTask)
};
