#include "DebuggerOutputSink.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <string>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace kdsp::debugger_output
{
#if JUCE_WINDOWS
bool isDebuggerAttached()
{
    return ::IsDebuggerPresent() != FALSE;
}

void write (std::string_view text)
{
    ::OutputDebugStringA (std::string (text).c_str());
}

void flush()
{
}
#else
bool isDebuggerAttached()
{
    // JUCE reads /proc for this, which is too slow for every line: ask again at most once a second.
    static std::atomic<juce::uint32> lastCheck { 0 };
    static std::atomic<bool> attached { false };
    static std::atomic<bool> checkedOnce { false };

    const auto now = juce::Time::getMillisecondCounter();

    if (! checkedOnce.load() || now - lastCheck.load() >= 1000)
    {
        attached = juce::juce_isRunningUnderDebugger();
        lastCheck = now;
        checkedOnce = true;
    }

    return attached.load();
}

void write (std::string_view text)
{
    std::fwrite (text.data(), 1, text.size(), stderr);
}

void flush()
{
    std::fflush (stderr);
}
#endif
} // namespace kdsp::debugger_output
