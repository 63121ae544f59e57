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
    step = newStep != nullptr ? std::make_shared<std::function<bool()>> (std::move (newStep)) : nullptr;

    if (step != nullptr)
        runSlice();
}

void SlicedTask::cancel() noexcept
{
    stopTimer();
    ++starts;
    step = nullptr;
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
        step = nullptr;
}
