// Kept apart from JUCE's headers: Xlib's type names clash with JUCE's.
#include <X11/Xlib.h>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

// Before main, so before anything opens the display: on a bare Xvfb (no window manager) the
// editor's first window would otherwise end the process with BadAtom.
const bool prepared = [] {
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    return true;
}();
} // namespace
