#pragma once

/*
    Helpers for tests that drive the editor and its components. They live beside the shared
    test support (in tests/support/gui) and are linked into every test binary; include
    <support/gui/GuiTestHelpers.h>.

    Principles: tests drive the real components, wait on named conditions (never fixed sleeps),
    probe pixels in snapshots with expected colours computed by juce::Colour, and never compare
    text pixels against stored images (fonts render differently per platform).

    - The plug-in: PluginUnderTest makes a MainPluginProcessor with the buses a test asks for,
      prepares it, runs the message loop until its deferred default state is in, and opens,
      reopens and closes its editor as a host would (headless, or in a desktop window).

          PluginUnderTest plugin (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());
          auto& editor = plugin.openEditor();

    - The message loop (with TestHelpers.h): pumpMessagesUntil (condition) waits for a named
      condition; deliverPostedMessages() runs everything posted so far (size updates, async
      notifications); pumpMessagesFor (ms) runs the loop for a while, only to show that
      something does not happen in that time.

          button.triggerClick();
          ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getHeight() == 699; }));

    - Components: findComponent<T> (root, predicate) and findComponentNamed<T> (root, name)
      search the tree depth first.

          auto* settings = findComponentNamed<juce::DrawableButton> (editor, "Settings");

    - Pixels: snapshot (component, scale) is createComponentSnapshot of the whole component;
      paintAtScale paints it through a Graphics scaled with addTransform, so that
      getPhysicalPixelScaleFactor reports that scale (Xvfb's display scale is always 1);
      paintInto paints any drawing code into a transparent image of a logical size at a scale.
      pixelAt reads a pixel, coloursMatch compares with a tolerance per channel, saveForReview
      writes a PNG into $ORMELT_SNAPSHOT_DIR when that is set (for a person to look at).

          const auto image = snapshot (button);
          EXPECT_TRUE (coloursMatch (pixelAt (image, 2, 2), Palette::buttonBackground));

    - Mouse without a window: HeadlessMouse builds juce::MouseEvents for one component and
      calls its handlers directly. Good for components that read the event; not for
      juce::Button clicks, hover state, global listeners or modality, which need the peer.

          HeadlessMouse mouse (point);
          mouse.press ({ 5, 5 }, juce::ModifierKeys::altModifier);  mouse.drag ({ 40, 5 });  mouse.release ({ 40, 5 });

    - Mouse through a window: DesktopWindow puts a component on the desktop (a real X window
      under Xvfb) for its lifetime; PeerMouse sends events through that window's peer, so
      JUCE's whole mouse machinery runs: enter/exit, hover, buttons, double clicks, global
      mouse listeners, modal components. Keyboard modifiers given with a press hold for the
      gesture (ModifierKeys::currentModifiers), as a held key would. Component::isMouseOver
      asks X for the real pointer, which these helpers park in the screen's corner (0, 0),
      outside the windows: hover states follow the enter and exit events PeerMouse causes.

          DesktopWindow window (component);
          PeerMouse mouse (component);
          mouse.click (button, button.getLocalBounds().getCentre().toFloat());

    - Keys: pressKey (mappings, key) feeds a KeyPress to the editor's key mappings, as the
      editor's key listener does; pressKeyThroughPeer delivers it to the focused component of a
      desktop window, key listeners included; giveKeyboardFocus waits until focus has arrived.

          EXPECT_TRUE (pressKey (context.getCommandManager().getKeyMappings(), juce::KeyPress ('=', ctrlShift, 0)));
*/

#include <processor/MainPluginProcessor.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace testing_support
{
//==============================================================================
/** Runs the message loop for the time given. Only to show that something does not happen: wait on conditions otherwise. */
void pumpMessagesFor (int milliseconds);

//==============================================================================
/** A processor as a host has it: buses set, prepared, default state loaded; and its editor. */
class PluginUnderTest
{
public:
    explicit PluginUnderTest (const juce::AudioChannelSet& input = juce::AudioChannelSet::stereo(),
                              const juce::AudioChannelSet& output = juce::AudioChannelSet::stereo(),
                              double sampleRate = 48000.0,
                              int blockSize = 512);

    /** Closes the editor first, as hosts do. */
    ~PluginUnderTest();

    MainPluginProcessor& getProcessor() noexcept { return *processor; }
    PluginContext& getContext() noexcept { return *processor; }

    /** Creates the editor (or returns the open one) and delivers its posted size updates. */
    juce::AudioProcessorEditor& openEditor();

    /** The same, in a desktop window: for focus, hover, global mouse listeners and modality. */
    juce::AudioProcessorEditor& openEditorOnDesktop();

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Deletes the editor, as a host closing the window does. */
    void closeEditor();

private:
    std::unique_ptr<MainPluginProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
/** The first component below root (root included) of the type that satisfies the predicate. */
template <typename ComponentType = juce::Component>
ComponentType* findComponent (juce::Component& root, const std::function<bool (ComponentType&)>& predicate = {})
{
    if (auto* c = dynamic_cast<ComponentType*> (&root); c != nullptr && (! predicate || predicate (*c)))
        return c;

    for (auto* child : root.getChildren())
        if (auto* found = findComponent<ComponentType> (*child, predicate))
            return found;

    return nullptr;
}

/** The first component of the type whose name or component ID is the given text. */
template <typename ComponentType = juce::Component>
ComponentType* findComponentNamed (juce::Component& root, const juce::String& name)
{
    return findComponent<ComponentType> (root, [&name] (ComponentType& c) { return c.getName() == name || c.getComponentID() == name; });
}

//==============================================================================
/** The whole component as createComponentSnapshot paints it, at a scale. */
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

/** The component painted through a Graphics scaled with addTransform: its physical pixel scale is the scale. */
juce::Image paintAtScale (juce::Component& component, float scale);

/** Drawing code run on a transparent ARGB image of a logical size, through a Graphics scaled by the scale. */
juce::Image paintInto (int logicalWidth, int logicalHeight, float scale, const std::function<void (juce::Graphics&)>& paint);

/** A pixel, or transparent black outside the image. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** Channels (alpha included) equal within the tolerance. */
::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** Same size and every pixel equal. */
bool sameImages (const juce::Image& a, const juce::Image& b);

/** How many pixels of the area satisfy the test. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test);

/** How many pixels of the area are not fully transparent. */
int countVisiblePixels (const juce::Image& image, juce::Rectangle<int> area);

/** Writes the image as <name>.png into $ORMELT_SNAPSHOT_DIR when that is set; does nothing otherwise. */
void saveForReview (const juce::Image& image, const juce::String& name);

//==============================================================================
/** Mouse events built for one component and handed to its handlers directly, without a window. */
class HeadlessMouse
{
public:
    explicit HeadlessMouse (juce::Component& target);

    void enter (juce::Point<float> position);
    void move (juce::Point<float> position);
    void exit (juce::Point<float> position);

    /** mods: buttons and keys; the left button when none is given. */
    void press (juce::Point<float> position, juce::ModifierKeys mods = {});
    void drag (juce::Point<float> position);
    void release (juce::Point<float> position);
    void click (juce::Point<float> position, juce::ModifierKeys mods = {});

    /** A click, then a second press that JUCE reports as a double click, and its release. */
    void doubleClick (juce::Point<float> position, juce::ModifierKeys mods = {});

    void wheel (juce::Point<float> position, float deltaY, float deltaX = 0.0f, juce::ModifierKeys mods = {});

    /** The event the next handler call would get. */
    juce::MouseEvent makeEvent (juce::Point<float> position, juce::ModifierKeys mods, int clicks) const;

private:
    juce::Component& component;
    juce::Point<float> downPosition;
    juce::ModifierKeys heldMods;
    juce::Time downTime;
    bool dragged = false;
    int clickCount = 1;
};

//==============================================================================
/** Puts a component on the desktop in its own window while alive, and waits until it shows. */
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content, juce::Point<int> topLeft = { 40, 40 });
    ~DesktopWindow();

    juce::ComponentPeer& getPeer() const;

private:
    juce::Component::SafePointer<juce::Component> component;
};

/** Mouse events sent through the window (peer) of a component on the desktop. */
class PeerMouse
{
public:
    /** Any component inside a desktop window. */
    explicit PeerMouse (juce::Component& inWindow);
    ~PeerMouse();

    void moveTo (juce::Component& target, juce::Point<float> position);
    void press (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
    void dragTo (juce::Component& target, juce::Point<float> position);
    void release (juce::Component& target, juce::Point<float> position);
    void click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
    void doubleClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
    void wheel (juce::Component& target, juce::Point<float> position, float deltaY, float deltaX = 0.0f);

private:
    juce::Point<float> toPeer (juce::Component& target, juce::Point<float> position) const;
    void send (juce::Point<float> peerPosition, juce::ModifierKeys mods);

    juce::ComponentPeer* peer = nullptr;
    juce::ModifierKeys buttons, keys;
    juce::int64 time;
};

//==============================================================================
/** Feeds a key press to key mappings, as the editor's key listener does; true when a command took it. */
bool pressKey (juce::KeyPressMappingSet& mappings, const juce::KeyPress& key, juce::Component* originator = nullptr);

/** Delivers a key press through the peer of a desktop window to its focused component (key listeners first). */
bool pressKeyThroughPeer (juce::Component& inWindow, const juce::KeyPress& key);

/** Gives the component keyboard focus and waits until it has it. */
bool giveKeyboardFocus (juce::Component& component, int timeoutMilliseconds = 5000);
} // namespace testing_support
