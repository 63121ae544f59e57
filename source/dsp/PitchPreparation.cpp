#include "PitchPreparation.h"

#include <dsp/RubberBandLog.h>
#include <juce/logging/Log.h>

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace
{
// Marks left by the audio thread are picked up this often.
constexpr int pollMilliseconds = 100;
} // namespace

PitchPreparation::PitchPreparation (std::function<void (PitchPreparation&)> jobToRun)
    : juce::Thread ("Ormelt pitch preparation"), job (std::move (jobToRun))
{
}

PitchPreparation::~PitchPreparation()
{
    stop();
}

void PitchPreparation::request()
{
    {
        const std::lock_guard lock (startMutex);

        if (! isThreadRunning())
            startThread (juce::Thread::Priority::background);
    }

    wakeUp.signal();
}

void PitchPreparation::stop()
{
    const std::lock_guard lock (startMutex);
    signalThreadShouldExit();
    wakeUp.signal();

    // Each step of the job takes tens of milliseconds; waiting for it is bounded.
    stopThread (-1);
}

void PitchPreparation::run()
{
#if JUCE_LINUX
    // Below the host's own threads: it works ahead, the audio thread never waits for it.
    setpriority (PRIO_PROCESS, static_cast<id_t> (syscall (SYS_gettid)), 10);
#endif

    while (! threadShouldExit())
    {
        try
        {
            job (*this);
        }
        catch (const std::exception& e)
        {
            // Without memory the taps play the unshifted delay with pitch on; the next round tries again.
            KDSP_LOG_ERROR ("Failed to prepare pitch shifting: {}", e.what());
        }

        RubberBandLog::flush();
        wakeUp.wait (pollMilliseconds);
    }
}
