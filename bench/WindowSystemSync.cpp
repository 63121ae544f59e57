// JUCE's X11 declarations stay in this file: the X headers' macros (None, Bool, Status) would
// clash with the rest of the benchmarks.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowSystemSync.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace bench_support
{
void syncWithWindowSystem()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    juce::X11Symbols::getInstance()->xSync (display, False);
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}
} // namespace bench_support
