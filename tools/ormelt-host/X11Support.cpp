/*
 * Reads the pixels a window currently shows straight from the X server, and sets up Xlib for the
 * whole process. Each query opens its own connection, held by a smart pointer, so an early return
 * releases whatever was acquired. Failures arrive as null or zero results that grabWindow turns
 * into a message. That relies on prepareForThreadsAndErrors having run, because Xlib's default
 * error handler would end the process on a bad window id.
 */
#include "X11Support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>

namespace
{
// On a bare X server without a window manager the first window otherwise ends the process
// (BadAtom); a failed request is better reported by its caller.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

struct DisplayCloser
{
    void operator() (Display* d) const { XCloseDisplay (d); }
};

struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

// An empty mask gives 0 instead of looping for ever; 0xff00 gives 8.
int lowestBit (unsigned long mask)
{
    int shift = 0;

    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}

std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    const auto shift = lowestBit (mask);
    const auto maximum = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    // Adding half the maximum rounds to the nearest step. With a five-bit mask the value 16
    // becomes (4080 + 15) / 31 = 132.
    return static_cast<std::uint32_t> ((value * 255ul + maximum / 2) / maximum);
}
} // namespace

namespace ormelt_host::x11
{
void prepareForThreadsAndErrors()
{
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
}

bool isDisplayAvailable()
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == '\0')
        return false;

    std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    return display != nullptr;
}

bool grabWindow (unsigned long window, WindowPixels& pixels, std::string& error)
{
    // A connection of our own: window ids are global to the server, and the toolkit's
    // connection is not ours to use.
    std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));

    if (display == nullptr)
    {
        error = "cannot open the X display";
        return false;
    }

    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display.get(), window, &attributes) == 0)
    {
        error = "the editor's window does not exist on the X server";
        return false;
    }

    // XGetImage raises BadMatch on a window that is not viewable, so the state is tested first to
    // give a precise message.
    if (attributes.map_state != IsViewable)
    {
        error = "the editor's window is not visible";
        return false;
    }

    std::unique_ptr<XImage, ImageDestroyer> image (XGetImage (display.get(), window, 0, 0, static_cast<unsigned> (attributes.width), static_cast<unsigned> (attributes.height), AllPlanes, ZPixmap));

    if (image == nullptr)
    {
        error = "the X server did not return the window's pixels";
        return false;
    }

    pixels.width = attributes.width;
    pixels.height = attributes.height;
    pixels.argb.resize (static_cast<std::size_t> (pixels.width) * static_cast<std::size_t> (pixels.height));

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            // XGetPixel hides the image's byte order and depth; the masks then say where each
            // colour sits.
            const auto p = XGetPixel (image.get(), x, y);
            pixels.argb[static_cast<std::size_t> (y * pixels.width + x)] = 0xff000000u
                | (channel (p, image->red_mask) << 16)
                | (channel (p, image->green_mask) << 8)
                | channel (p, image->blue_mask);
        }
    }

    return true;
}
} // namespace ormelt_host::x11
