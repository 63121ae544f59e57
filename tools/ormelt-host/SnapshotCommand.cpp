#include "CommandLine.h"
#include "Commands.h"
#include "EditorSession.h"
#include "EditorStates.h"
#include "FixedTempoPlayHead.h"
#include "Layouts.h"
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
// Long enough for a first paint on a machine busy with other builds and tests; a window that
// paints settles well before it.
constexpr int maximumWaitMilliseconds = 15000;

constexpr int unpaintedTileSize = 16;

/**
    True while part of the window still shows the black of a window nobody has painted: a whole
    tile of pure black. The editor's own darkest colours are greys, and on a busy machine a paint
    can reach the display in pieces that stay put for longer than two grabs apart.
*/
bool showsUnpaintedArea (const x11::WindowPixels& pixels)
{
    constexpr std::uint32_t black = 0xff000000u;
    const auto isBlack = [&] (int x, int y) { return pixels.argb[static_cast<size_t> (y * pixels.width + x)] == black; };

    if (pixels.width < unpaintedTileSize || pixels.height < unpaintedTileSize)
        return std::all_of (pixels.argb.begin(), pixels.argb.end(), [] (std::uint32_t p) { return p == black; });

    for (int top = 0; top + unpaintedTileSize <= pixels.height; top += unpaintedTileSize)
    {
        for (int left = 0; left + unpaintedTileSize <= pixels.width; left += unpaintedTileSize)
        {
            bool allBlack = true;

            for (int y = top; y < top + unpaintedTileSize && allBlack; ++y)
                for (int x = left; x < left + unpaintedTileSize && allBlack; ++x)
                    allBlack = isBlack (x, y);

            if (allBlack)
                return true;
        }
    }

    return false;
}

/**
    The plug-in paints its embedded window from its own timers, run by our message loop: wait
    until two grabs agree and nothing in them is left unpainted, unless the wait runs out.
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

        if ((settled && ! showsUnpaintedArea (current)) || elapsed > maximumWaitMilliseconds)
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

void writePng (const juce::Image& image, const juce::File& file)
{
    // An output stream would write over the start of an existing file and keep its tail.
    juce::TemporaryFile temporary (file);
    juce::PNGImageFormat png;
    bool written = false;

    if (juce::FileOutputStream out (temporary.getFile()); out.openedOk())
        written = png.writeImageToStream (image, out) && out.getStatus().wasOk();

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString());
}

unsigned long windowOf (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        throw CommandFailure ("the editor could not be put on the display");

    return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
}

/** What the display shows of the window; painted by the editor itself when the window does not fit the screen. */
juce::Image captureEditor (juce::Component& editor, juce::String& how)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display != nullptr && display->totalArea.contains (editor.getScreenBounds()))
    {
        how = "as the display shows it";
        return toImage (grabWhenSettled (windowOf (editor)));
    }

    pumpMessages (minimumWaitMilliseconds);
    how = "painted by the editor (the window is larger than the screen)";
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

void requireDisplay()
{
    if (! x11::isDisplayAvailable())
        throw CommandFailure ("a snapshot needs an X display, and none can be opened (DISPLAY is unset or wrong): run under xvfb-run -a");
}

juce::File outputFile (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! file.getParentDirectory().isDirectory())
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString() + ": no such folder");

    return file;
}

/** Shows one named state and saves it. */
void snapshotState (const EditorState& state, const juce::File& file)
{
    EditorSession session (juce::AudioChannelSet::stereo(), state.output());

    if (auto failed = state.setUp (session, false))
        throw CommandFailure (juce::String (state.name).toStdString() + ": " + failed->toStdString());

    auto& editor = session.openEditor();

    if (auto failed = state.setUp (session, true))
        throw CommandFailure (juce::String (state.name).toStdString() + ": " + failed->toStdString());

    juce::String how;
    const auto image = captureEditor (editor, how);
    writePng (image, file);
    report ("Saved " + juce::String (state.name) + " (" + state.summary + "), " + juce::String (image.getWidth()) + "x"
            + juce::String (image.getHeight()) + " " + how + ", to " + file.getFullPathName());
}

int runNamedStates (const Options& options)
{
    if (options.has ("all"))
    {
        requireDisplay();
        const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (options.require ("output-dir"));

        if (! folder.createDirectory())
            throw CommandFailure ("cannot create " + folder.getFullPathName().toStdString());

        for (const auto& state : getEditorStates())
            snapshotState (state, folder.getChildFile (juce::String (state.name) + ".png"));

        report ("Saved " + juce::String ((int) getEditorStates().size()) + " editor states to " + folder.getFullPathName());
        return 0;
    }

    const auto name = options.require ("state");
    const auto* state = findEditorState (name);

    if (state == nullptr)
        throw UsageError ("unknown state '" + name.toStdString() + "' (see 'ormelt-host snapshot --list')");

    requireDisplay();

    snapshotState (*state, outputFile (options.require ("output")));
    return 0;
}

/** The editor of a VST3 bundle, as a host shows it. */
int runBundleSnapshot (const Options& options)
{
    const auto pluginPath = options.require ("plugin");
    const auto file = outputFile (options.require ("output"));
    requireDisplay();

    const auto pair = parseLayoutPair (options.get ("layout", "stereo:stereo"));
    auto loaded = loadPlugin (pluginPath, 48000.0, 512);
    auto& plugin = *loaded.instance;

    if (! plugin.hasEditor())
        throw CommandFailure ("the plug-in has no editor");

    // As the render command drives it: the layout, and a host playing at 120 bpm in 4/4.
    const auto layout = makeBusesLayout (plugin, pair);

    if (! plugin.checkBusesLayoutSupported (layout) || ! plugin.setBusesLayout (layout))
        throw CommandFailure ("the plug-in does not accept the layout " + pair.toString().toStdString());

    FixedTempoPlayHead playHead (120.0, { 4, 4 }, 48000.0);
    plugin.setPlayHead (&playHead);
    plugin.prepareToPlay (48000.0, 512);
    letPluginSettle();

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
        throw CommandFailure ("the plug-in's editor could not be opened");

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (pollMilliseconds);

    const auto pixels = grabWhenSettled (windowOf (*editor));
    editor.reset();
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    writePng (toImage (pixels), file);

    report ("Saved a " + juce::String (pixels.width) + "x" + juce::String (pixels.height) + " snapshot of the "
            + loaded.description.name + " editor to " + file.getFullPathName());
    return 0;
}
} // namespace

int runSnapshot (const juce::StringArray& arguments)
{
    const Options options (arguments, { { "plugin", true }, { "output", true }, { "state", true }, { "all", false }, { "output-dir", true }, { "list", false }, { "layout", true } });

    if (options.has ("list"))
    {
        for (const auto& state : getEditorStates())
            report (juce::String (state.name).paddedRight (' ', 18) + state.summary);

        return 0;
    }

    const auto named = options.has ("state") || options.has ("all");

    if (named && options.has ("plugin"))
        throw UsageError ("--plugin shows a bundle's editor as it opens; --state and --all show this build's own editor");

    return named ? runNamedStates (options) : runBundleSnapshot (options);
}
} // namespace ormelt_host
