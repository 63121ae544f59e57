/*
 * Runs the real processor and editor for tests, renders components into images for pixel checks,
 * and plays mouse and key input. HeadlessMouse calls one component's handlers directly and needs
 * no window, while PeerMouse and pressKeyThroughPeer enter through the window's peer, so JUCE does
 * the routing. Helpers that open, close or press keys deliver the posted messages before they
 * return, so the test sees the effects. A problem is recorded as a test failure where work can go
 * on, and thrown where there is no valid object to return or use.
 */
#include "GuiTestHelpers.h"

namespace testing_support
{
namespace
{
// Component::isMouseOver asks X where the pointer really is. Xvfb starts it in the middle of
// the screen, inside a window at the usual test position: park it in the corner, outside.
void parkRealPointer()
{
    juce::Desktop::setMousePosition ({ 0, 0 });
}

juce::MouseWheelDetails wheelDetails (float deltaX, float deltaY)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    return details;
}
} // namespace

// Waits by pumping until the clock reaches the end time. The timeout is a second longer, so that
// the condition ends the wait: for 200 ms the condition holds at 200 and the timeout would come at
// 1200.
void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    pumpMessagesUntil ([end] { return juce::Time::getMillisecondCounter() >= end; }, milliseconds + 1000);
}

//==============================================================================
PluginUnderTest::PluginUnderTest (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output, double sampleRate, int blockSize)
    : processor (std::make_unique<MainPluginProcessor>())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);

    // Records the failure without leaving the constructor, so the processor is still prepared and
    // the object stays usable.
    if (! processor->setBusesLayout (layout))
        ADD_FAILURE() << "the processor refused the layout " << input.getDescription() << " -> " << output.getDescription();

    processor->prepareToPlay (sampleRate, blockSize);

    // Lets work that the processor posted while starting run before the test's first step.
    if (! deliverPostedMessages())
        ADD_FAILURE() << "the processor's deferred start did not run";
}

// The editor goes first because it refers to its processor; resources are released while the
// processor still exists.
PluginUnderTest::~PluginUnderTest()
{
    closeEditor();
    processor->releaseResources();
    processor.reset();
}

// Creates the editor on the first call and returns the same one until closeEditor. The processor
// hands over a raw pointer, which the editor member then owns.
juce::AudioProcessorEditor& PluginUnderTest::openEditor()
{
    if (editor == nullptr)
    {
        editor.reset (processor->createEditorIfNeeded());

        // A reference has to be returned, so a missing editor can only be reported by throwing.
        if (editor == nullptr)
            throw std::runtime_error ("the processor made no editor");
    }

    deliverPostedMessages();
    return *editor;
}

juce::AudioProcessorEditor& PluginUnderTest::openEditorOnDesktop()
{
    auto& opened = openEditor();

    if (! opened.isOnDesktop())
    {
        // Done before the window appears. At (40, 40) the window leaves the parked pointer's
        // corner free, so no component starts out hovered.
        parkRealPointer();
        opened.setTopLeftPosition (40, 40);
        opened.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        opened.setVisible (true);

        // A window may take a few messages to show, so this waits for both the showing state and
        // the peer that input needs.
        if (! pumpMessagesUntil ([&opened] { return opened.isShowing() && opened.getPeer() != nullptr; }))
            ADD_FAILURE() << "the editor's window did not show";

        deliverPostedMessages();
    }

    return opened;
}

// Does no harm when no editor is open. Messages posted while the editor was being destroyed are
// delivered before this returns.
void PluginUnderTest::closeEditor()
{
    editor.reset();
    deliverPostedMessages();
}

//==============================================================================
juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::Image paintInto (int logicalWidth, int logicalHeight, float scale, const std::function<void (juce::Graphics&)>& paint)
{
    // Sizes are rounded to whole pixels: 101 wide at scale 1.25 is 126.25 and gives 126. At least
    // one pixel is kept each way, so an empty component still gives a valid image. The image
    // starts out cleared, so whatever is not painted stays transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) logicalWidth * scale)), juce::jmax (1, juce::roundToInt ((float) logicalHeight * scale)), true);
    juce::Graphics g (image);
    // The callback draws in logical coordinates, and the transform maps them to pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::Image paintAtScale (juce::Component& component, float scale)
{
    // Paints the children too. The true argument ignores the component's own alpha, so a faded
    // component is drawn at full strength.
    return paintInto (component.getWidth(), component.getHeight(), scale, [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

// A position outside the image gives transparent black, the same as an unpainted pixel, so a test
// that expects transparency should know its position is inside.
juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    if (! image.isValid() || ! image.getBounds().contains (x, y))
        return juce::Colours::transparentBlack;

    return image.getPixelAt (x, y);
}

::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The tolerance holds for each channel on its own: with 2, a difference of 2 in all four
    // channels matches, but 3 in a single one does not.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true)
                                         << " (within " << tolerance << ")";
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Equal bounds make every coordinate below valid in both images. Two images without pixels
    // count as the same.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int count = 0;
    // Parts of the area outside the image are left out: a 10 by 10 area at x = -5 on a 20 by 20
    // image tests 5 columns, 50 pixels.
    const auto clipped = area.getIntersection (image.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;

    return count;
}

int countVisiblePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixels (image, area, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

void saveForReview (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORMELT_SNAPSHOT_DIR", {});

    // Nothing is written unless the environment variable names a folder, so ordinary runs leave no
    // files.
    if (folder.isEmpty() || ! image.isValid())
        return;

    const juce::File dir (folder);
    // The result is not checked here; a folder that cannot be made shows up as a stream that fails
    // to open.
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile(); // an output stream would append to an existing file
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
}

//==============================================================================
HeadlessMouse::HeadlessMouse (juce::Component& target) : component (target), downTime (juce::Time::getCurrentTime()) {}

// Positions are in the component's own coordinates. While a button is held, the event carries the
// place and time of the press, from which handlers work out drag distances; otherwise it carries
// its own position and time.
juce::MouseEvent HeadlessMouse::makeEvent (juce::Point<float> position, juce::ModifierKeys mods, int clicks) const
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, heldMods.isAnyMouseButtonDown() ? downPosition : position, heldMods.isAnyMouseButtonDown() ? downTime : now, clicks, dragged);
}

void HeadlessMouse::enter (juce::Point<float> position)
{
    component.mouseEnter (makeEvent (position, {}, 1));
}

void HeadlessMouse::move (juce::Point<float> position)
{
    component.mouseMove (makeEvent (position, {}, 1));
}

void HeadlessMouse::exit (juce::Point<float> position)
{
    component.mouseExit (makeEvent (position, {}, 1));
}

void HeadlessMouse::press (juce::Point<float> position, juce::ModifierKeys mods)
{
    // Keys alone mean a left press: shift becomes shift plus left button, while a given right
    // button is kept.
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);

    // makeEvent reads these fields, so they have to be set before the event is built.
    heldMods = mods;
    downPosition = position;
    downTime = juce::Time::getCurrentTime();
    dragged = false;
    component.mouseDown (makeEvent (position, heldMods, clickCount));
}

void HeadlessMouse::drag (juce::Point<float> position)
{
    // Once the mouse has moved away it counts as dragged until the next press, even if it returns
    // to the start.
    dragged = dragged || position != downPosition;
    component.mouseDrag (makeEvent (position, heldMods, clickCount));
}

void HeadlessMouse::release (juce::Point<float> position)
{
    // JUCE hands mouseUp the modifiers that were held, buttons included.
    const auto event = makeEvent (position, heldMods, clickCount);
    // Cleared only after the event is built, since makeEvent needs the held button to report the
    // press position.
    heldMods = {};
    component.mouseUp (event);
}

void HeadlessMouse::click (juce::Point<float> position, juce::ModifierKeys mods)
{
    clickCount = 1;
    press (position, mods);
    release (position);
}

// The handlers see down, up, down, double click, up, with a click count of 2 from the second press
// on. The count then goes back to 1, so that a later plain press is a single click.
void HeadlessMouse::doubleClick (juce::Point<float> position, juce::ModifierKeys mods)
{
    click (position, mods);
    clickCount = 2;
    press (position, mods);
    component.mouseDoubleClick (makeEvent (position, heldMods, 2));
    release (position);
    clickCount = 1;
}

// The vertical delta comes first here, but wheelDetails takes the horizontal one first, hence the
// swapped arguments.
void HeadlessMouse::wheel (juce::Point<float> position, float deltaY, float deltaX, juce::ModifierKeys mods)
{
    component.mouseWheelMove (makeEvent (position, mods, 1), wheelDetails (deltaX, deltaY));
}

//==============================================================================
DesktopWindow::DesktopWindow (juce::Component& content, juce::Point<int> topLeft) : component (&content)
{
    parkRealPointer();
    content.setTopLeftPosition (topLeft);
    content.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    content.setVisible (true);
    content.toFront (true);

    if (! pumpMessagesUntil ([&content] { return content.isShowing() && content.getPeer() != nullptr; }))
        ADD_FAILURE() << "the window did not show";
}

// Takes away only the window; the content component is not deleted here.
DesktopWindow::~DesktopWindow()
{
    if (component != nullptr)
        component->removeFromDesktop();

    deliverPostedMessages();
}

juce::ComponentPeer& DesktopWindow::getPeer() const
{
    auto* peer = component != nullptr ? component->getPeer() : nullptr;

    if (peer == nullptr)
        throw std::runtime_error ("the component is not on the desktop");

    return *peer;
}

//==============================================================================
PeerMouse::PeerMouse (juce::Component& inWindow)
    : peer (inWindow.getPeer()), time (juce::Time::currentTimeMillis())
{
    if (peer == nullptr)
        throw std::runtime_error ("PeerMouse needs a component inside a desktop window");
}

// The current modifiers are global to JUCE, so a key still held here would leak into the next
// test.
PeerMouse::~PeerMouse()
{
    juce::ModifierKeys::currentModifiers = {};
}

// Works for a target nested at any depth, as JUCE adds up the offsets and transforms between it
// and the window's component.
juce::Point<float> PeerMouse::toPeer (juce::Component& target, juce::Point<float> position) const
{
    return peer->getComponent().getLocalPoint (&target, position);
}

void PeerMouse::send (juce::Point<float> peerPosition, juce::ModifierKeys mods)
{
    // Time moves on by a step per event, so presses close together count as double clicks.
    time += 20;
    // Code that asks JUCE for the current modifiers, rather than the event, sees the same keys.
    juce::ModifierKeys::currentModifiers = keys;

    // An earlier event may have closed the window, so the stored peer is checked before it is
    // used.
    if (! juce::ComponentPeer::isValidPeer (peer))
        throw std::runtime_error ("the window has gone");

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPosition, mods.withFlags (keys.getRawFlags()), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

// Passes on the held buttons, so between press and release this acts as a drag.
void PeerMouse::moveTo (juce::Component& target, juce::Point<float> position)
{
    send (toPeer (target, position), buttons);
}

void PeerMouse::press (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    const auto peerPosition = toPeer (target, position);
    // Splits the modifiers: shift plus right button stores shift in keys and right in buttons.
    // With no button given, the left one is used.
    keys = mods.withoutMouseButtons();
    buttons = mods.isAnyMouseButtonDown() ? juce::ModifierKeys (mods.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers)
                                          : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // Moves there with no button down first, so that JUCE finds the component under the pointer
    // and then sees the button go down.
    send (peerPosition, {});
    send (peerPosition, buttons);
}

void PeerMouse::dragTo (juce::Component& target, juce::Point<float> position)
{
    send (toPeer (target, position), buttons);
}

void PeerMouse::release (juce::Component& target, juce::Point<float> position)
{
    // The button is up in the event itself, but the keys are cleared only afterwards, so mouseUp
    // still sees a held shift.
    buttons = {};
    send (toPeer (target, position), {});
    keys = {};
    juce::ModifierKeys::currentModifiers = {};
}

void PeerMouse::click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    press (target, position, mods);
    release (target, position);
}

// Each click sends a move, a down and an up, 20 ms apart, so the second down comes 60 ms after the
// first and JUCE counts a double click.
void PeerMouse::doubleClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    click (target, position, mods);
    click (target, position, mods);
}

void PeerMouse::wheel (juce::Component& target, juce::Point<float> position, float deltaY, float deltaX)
{
    // Does not go through send, so it moves the time on itself to keep event times rising.
    time += 20;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (target, position), time, wheelDetails (deltaX, deltaY));
}

//==============================================================================
bool pressKey (juce::KeyPressMappingSet& mappings, const juce::KeyPress& key, juce::Component* originator)
{
    // Goes straight to the mappings, so neither keyboard focus nor a window is needed.
    const auto used = mappings.keyPressed (key, originator);
    deliverPostedMessages();
    return used;
}

bool pressKeyThroughPeer (juce::Component& inWindow, const juce::KeyPress& key)
{
    auto* peer = inWindow.getPeer();

    if (peer == nullptr)
        throw std::runtime_error ("pressKeyThroughPeer needs a component inside a desktop window");

    // Takes the window's route, so the component with the focus gets the key first.
    const auto used = peer->handleKeyPress (key);
    deliverPostedMessages();
    return used;
}

// A window may not be able to take the focus straight away, so the request is repeated after each
// message until it succeeds. Focus on a child counts too; false means the time ran out.
bool giveKeyboardFocus (juce::Component& component, int timeoutMilliseconds)
{
    component.grabKeyboardFocus();
    return pumpMessagesUntil ([&component] {
        if (! component.hasKeyboardFocus (true))
            component.grabKeyboardFocus();

        return component.hasKeyboardFocus (true);
    },
                              timeoutMilliseconds);
}
} // namespace testing_support
