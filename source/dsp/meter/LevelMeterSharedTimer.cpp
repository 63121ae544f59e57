#include "LevelMeterSharedTimer.h"

LevelMeter::SharedTimer::SharedTimer()
{
    ++liveInstances;
}

LevelMeter::SharedTimer::~SharedTimer()
{
    stopTimer();
    --liveInstances;
}

std::shared_ptr<LevelMeter::SharedTimer> LevelMeter::SharedTimer::getInstance()
{
    static juce::SpinLock lock;
    static std::weak_ptr<SharedTimer> instance;

    const juce::SpinLock::ScopedLockType sl (lock);

    if (auto live = instance.lock())
        return live;

    std::shared_ptr<SharedTimer> created (new SharedTimer(), &SharedTimer::destroy);
    instance = created;
    return created;
}

void LevelMeter::SharedTimer::destroy (SharedTimer* timer)
{
    // JUCE calls a timer's callback without holding anything that keeps the timer alive, so a
    // timer deleted on another thread could be deleted in the middle of a tick. The last meter
    // may go on any thread; the timer itself always dies on the message thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        delete timer;
        return;
    }

    if (! juce::MessageManager::callAsync ([timer] { delete timer; }))
        delete timer;
}

sbkt::Subscription LevelMeter::SharedTimer::addMeter (LevelMeter& meter)
{
    const juce::ScopedLock sl (listLock);

    // A tick that found the list empty stopped the timer.
    if (! isTimerRunning())
        startOwnTicks();

    auto entry = std::make_shared<sbkt::Subscription> (meters.add (&meter));

    // The meter keeps the timer alive until it has run this, so `this` is still valid here.
    return sbkt::Subscription ([this, entry] {
        const juce::ScopedLock removeLock (listLock);
        entry->unsubscribe();
    });
}

void LevelMeter::SharedTimer::withListLocked (const std::function<void()>& fn)
{
    const juce::ScopedLock sl (listLock);
    fn();
}

size_t LevelMeter::SharedTimer::getNumMeters() const
{
    const juce::ScopedLock sl (listLock);
    return meters.size();
}

void LevelMeter::SharedTimer::startOwnTicks()
{
    if (numPacers.load() > 0)
        startTimer (watchIntervalMs);
    else
        startTimerHz (frequencyHz);
}

void LevelMeter::SharedTimer::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (numPacers.load() > 0)
    {
        if (now - lastPaceMs < paceTimeoutMs)
            return;

        // The paces stopped coming: tick on our own until the next one.
        if (getTimerInterval() != 1000 / frequencyHz)
            startTimerHz (frequencyHz);
    }

    drain (now);
}

void LevelMeter::SharedTimer::pace (double now)
{
    JUCE_ASSERT_MESSAGE_THREAD

    lastPaceMs = now;

    if (! isTimerRunning())
        return; // nothing to drain

    if (getTimerInterval() != watchIntervalMs)
        startTimer (watchIntervalMs);

    if (now >= nextTickMs - earlinessMs)
        drain (now);
}

void LevelMeter::SharedTimer::drain (double nowMs)
{
    // On average one tick per period whoever paces; after a stall, the next a period from now.
    nextTickMs = nowMs - nextTickMs > periodMs ? nowMs + periodMs : nextTickMs + periodMs;

    const juce::ScopedLock sl (listLock);

    if (meters.size() == 0)
    {
        stopTimer();
        return;
    }

    meters.call ([] (LevelMeter& meter) { meter.timerCallback(); });
}

//==============================================================================
LevelMeter::SharedTimer::Pacer::Pacer() : timer (getInstance())
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++timer->numPacers;
}

LevelMeter::SharedTimer::Pacer::~Pacer()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (--timer->numPacers == 0 && timer->isTimerRunning())
        timer->startTimerHz (frequencyHz);
}

void LevelMeter::SharedTimer::Pacer::pace()
{
    timer->pace (juce::Time::getMillisecondCounterHiRes());
}

void LevelMeter::SharedTimer::Pacer::pace (double nowMs)
{
    timer->pace (nowMs);
}
