// Kept apart from JUCE's headers: Xlib's type names clash with JUCE's.
#include <X11/Xlib.h>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace testing_support
{
// On a bare Xvfb the first window would otherwise end the process with BadAtom.
void prepareX11ForThreadsAndErrors()
{
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
}
} // namespace testing_support
