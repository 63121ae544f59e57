#include "CommandLine.h"
#include "Commands.h"
#include "PluginHost.h"
#include "Report.h"
#include "X11Support.h"

#include <algorithm>

namespace ormelt_host
{
namespace
{
constexpr int pollMilliseconds = 100;
constexpr int minimumWaitMilliseconds = 500;
constexpr int maximumWaitMilliseconds = 5000;

bool isAllBlack (const x11::WindowPixels& pixels)
{
    return std::all_of (pixels.argb.begin(), pixels.argb.end(), [] (std::uint32_t p) { return p == 0xff000000u; });
}

/**
    The plug-in paints its embedded window from its own timers, run by our message loop: wait
    until two grabs agree (and show something, unless the wait runs out).
*/
x11::WindowPixels grabWhenSettled (unsigned long window)
{
    x11::WindowPixels previous;
    std::string error;
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        pumpMessages (pollMilliseconds);
        const auto elapsed = static_cast<int> (juce::Time::getMillisecondCounter() - start);

        x11::WindowPixels current;

        if (! x11::grabWindow (window, current, error))
        {
            if (elapsed > maximumWaitMilliseconds)
                throw CommandFailure ("cannot grab the editor: " + error);

            continue;
        }

        const auto settled = elapsed >= minimumWaitMilliseconds && current.argb == previous.argb
                          && current.width == previous.width && current.height == previous.height;

        if ((settled && ! isAllBlack (current)) || elapsed > maximumWaitMilliseconds)
            return current;

        previous = std::move (current);
    }
}

juce::Image toImage (const x11::WindowPixels& pixels)
{
    juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels.argb[static_cast<size_t> (y * pixels.width + x)]));

    return image;
}
} // namespace

int runSnapshot (const juce::StringArray& arguments)
{
    const Options options (arguments, { { "plugin", true }, { "output", true } });
    const auto pluginPath = options.require ("plugin");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.require ("output"));

    if (! file.getParentDirectory().isDirectory())
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString() + ": no such folder");

    if (! x11::isDisplayAvailable())
        throw CommandFailure ("a snapshot needs an X display, and none can be opened (DISPLAY is unset or wrong): run under xvfb-run -a");

    auto loaded = loadPlugin (pluginPath, 48000.0, 512);

    if (! loaded.instance->hasEditor())
        throw CommandFailure ("the plug-in has no editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (loaded.instance->createEditorIfNeeded());

    if (editor == nullptr)
        throw CommandFailure ("the plug-in's editor could not be opened");

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (pollMilliseconds);

    auto* peer = editor->getPeer();

    if (peer == nullptr)
        throw CommandFailure ("the editor could not be put on the display");

    const auto window = static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    const auto pixels = grabWhenSettled (window);
    editor.reset();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed() || ! png.writeImageToStream (toImage (pixels), out))
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString());

    out.flush();
    report ("Saved a " + juce::String (pixels.width) + "x" + juce::String (pixels.height) + " snapshot of the "
            + loaded.description.name + " editor to " + file.getFullPathName());
    return 0;
}
} // namespace ormelt_host
