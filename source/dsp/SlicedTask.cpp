#include "SlicedTask.h"

SlicedTask::~SlicedTask()
{
    cancel();
}

void SlicedTask::start (std::function<bool()> newStep)
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopTimer();
    ++starts;
    setStep (newStep != nullptr ? std::make_shared<std::function<bool()>> (std::move (newStep)) : nullptr);

    if (step != nullptr)
        runSlice();
}

void SlicedTask::cancel() noexcept
{
    stopTimer();
    ++starts;
    setStep (nullptr);
}

void SlicedTask::finish()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A step may start this task again, which also runs a slice and sets the timer.
    while (step != nullptr)
    {
        stopTimer();
        const auto thisStart = starts;
        const auto running = step;

        if (! (*running)() && starts == thisStart)
            setStep (nullptr);
    }

    stopTimer();
}

void SlicedTask::setStep (std::shared_ptr<std::function<bool()>> newStep) noexcept
{
    numRunning += (newStep != nullptr ? 1 : 0) - (step != nullptr ? 1 : 0);
    step = std::move (newStep);
}

void SlicedTask::timerCallback()
{
    stopTimer();
    runSlice();
}

void SlicedTask::runSlice()
{
    const auto thisStart = starts;
    const auto sliceStart = juce::Time::getMillisecondCounterHiRes();
    // Held here: a step may replace or cancel the task while it runs.
    const auto running = step;
    bool more = true;

    do
        more = (*running)();
    while (more && starts == thisStart && juce::Time::getMillisecondCounterHiRes() - sliceStart < sliceMilliseconds);

    if (starts != thisStart)
        return;

    if (more)
        startTimer (1);
    else
        setStep (nullptr);
}
