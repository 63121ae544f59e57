#pragma once

#include <cstdint>
#include <string>
#include <vector>

// No Xlib types here: Xlib's names clash with JUCE's, so only X11Support.cpp includes Xlib.
namespace ormelt_host::x11
{
/** Must run before anything opens a display: makes Xlib thread-safe and X errors non-fatal. */
void prepareForThreadsAndErrors();

/** True when a display can be opened. */
bool isDisplayAvailable();

struct WindowPixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row-major, opaque
};

/**
    Reads what the X server shows inside a window, including its child windows. A hosted
    editor draws into an embedded child window that the host's own painting never sees.
*/
bool grabWindow (unsigned long window, WindowPixels& pixels, std::string& error);
} // namespace ormelt_host::x11
