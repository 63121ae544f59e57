// The editor tests' own tools must be right before anything is judged with them.

#include <dsp/DelayLineList.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** Records what reaches it. */
class RecordingComponent : public juce::Component
{
public:
    // The painting test counts on this width: 200 logical pixels at scale 2 must give an image 400
    // wide.
    RecordingComponent() { setSize (200, 100); }

    void mouseDown (const juce::MouseEvent& e) override { record ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { record ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { record ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { record ("double", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        record ("wheel", e);
        wheelDelta = w.deltaY;
    }

    // Draws nothing; it only keeps the scale of the context it was given, which the painting test
    // reads afterwards.
    void paint (juce::Graphics& g) override { paintedScale = g.getInternalContext().getPhysicalPixelScaleFactor(); }

    // Each mouse handler comes through here, so events holds the whole order of arrival, while
    // last is overwritten and describes just the newest event, a wheel move included.
    void record (const juce::String& what, const juce::MouseEvent& e)
    {
        events.add (what);
        // The braces fill Last in the order of its fields; swapping the two points there would
        // still compile and exchange the press point with the current one.
        last = { e.position, e.mouseDownPosition, e.mods, e.mouseWasDraggedSinceMouseDown(), e.getNumberOfClicks() };
    }

    struct Last
    {
        juce::Point<float> position, downPosition;
        juce::ModifierKeys mods;
        bool dragged = false;
        int clicks = 0;
    };

    juce::StringArray events;
    Last last;
    float wheelDelta = 0.0f;
    float paintedScale = 0.0f;
};

class GlobalPresses : public juce::MouseListener
{
public:
    // The desktop keeps a plain pointer to the listener, so the destructor has to take it out
    // again before the object is gone.
    GlobalPresses() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~GlobalPresses() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
    void mouseDown (const juce::MouseEvent&) override { ++count; }
    int count = 0;
};

class OneCommand : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.add (1); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Zoom In", "Zoom In", "Zoom", 0);
        // Registering the command puts this key into the manager's mappings, so the test must
        // press the same key with the same two modifiers.
        info.addDefaultKeypress ('=', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    }
    bool perform (const InvocationInfo&) override
    {
        ++performed;
        return true;
    }
    int performed = 0;
};
} // namespace

TEST (GuiTestHelpers, PluginUnderTestHasItsLayoutItsDefaultStateAndAnEditorAHostCanClose)
{
    PluginUnderTest plugin (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create7point1point4());

    // 7.1.4 has 7 + 1 + 4 = 12 channels.
    EXPECT_EQ (plugin.getProcessor().getTotalNumOutputChannels(), 12);
    EXPECT_EQ (plugin.getContext().getDelayLineList().getNumDelayLines(), 4);

    auto& editor = plugin.openEditor();
    EXPECT_EQ (plugin.getProcessor().getActiveEditor(), &editor);
    EXPECT_EQ (editor.getWidth(), 900);
    EXPECT_EQ (editor.getHeight(), 549);
    EXPECT_EQ (&plugin.openEditor(), &editor);

    plugin.closeEditor();
    EXPECT_EQ (plugin.getProcessor().getActiveEditor(), nullptr);

    auto& onDesktop = plugin.openEditorOnDesktop();
    EXPECT_NE (onDesktop.getPeer(), nullptr);
    EXPECT_TRUE (onDesktop.isShowing());
}

TEST (GuiTestHelpers, HeadlessMouseHandsTheComponentPressDragAndReleaseWithTheirModifiers)
{
    RecordingComponent target;
    HeadlessMouse mouse (target);

    mouse.press ({ 10.0f, 20.0f }, juce::ModifierKeys::altModifier);
    EXPECT_TRUE (target.last.mods.isLeftButtonDown());
    EXPECT_TRUE (target.last.mods.isAltDown());

    mouse.drag ({ 60.0f, 25.0f });
    // The press point stays put while the pointer goes 50 px to the right, which is far enough to
    // count as a drag.
    EXPECT_EQ (target.last.downPosition, juce::Point<float> (10.0f, 20.0f));
    EXPECT_TRUE (target.last.dragged);

    mouse.release ({ 60.0f, 25.0f });
    mouse.doubleClick ({ 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (target.last.mods.isRightButtonDown());
    mouse.wheel ({ 5.0f, 5.0f }, -0.5f);

    // Press, drag and release give the first three events, the double click the next five, with
    // double sent before its second up, and the wheel the last.
    EXPECT_EQ (target.events.joinIntoString (" "), "down drag up down up down double up wheel");
    EXPECT_FLOAT_EQ (target.wheelDelta, -0.5f);
}

TEST (GuiTestHelpers, PeerMouseRunsJuceMouseHandlingButtonsGlobalListenersAndDoubleClicks)
{
    juce::Component window;
    window.setSize (300, 200);
    juce::TextButton button ("Ok");
    button.setBounds (20, 20, 80, 30);
    RecordingComponent target;
    target.setTopLeftPosition (0, 100);
    window.addAndMakeVisible (button);
    window.addAndMakeVisible (target);

    // Declared after the components, so the desktop window is taken down before they are
    // destroyed.
    DesktopWindow desktop (window);
    PeerMouse mouse (window);
    GlobalPresses global;
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // The point is local to the button, here its centre; as a window point it would miss, since
    // the button starts at y 20.
    mouse.click (button, { 40.0f, 15.0f });
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (global.count, 1);

    // Hover follows the enter and exit events of the window.
    mouse.moveTo (window, { 250.0f, 50.0f });
    // (250, 50) touches neither child: the button ends at x 100 and the target starts at y 100.
    EXPECT_FALSE (button.isOver());
    mouse.moveTo (button, { 40.0f, 15.0f });
    EXPECT_TRUE (button.isOver());

    mouse.press (target, { 10.0f, 10.0f }, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (target.last.mods.isCtrlDown());
    mouse.dragTo (target, { 50.0f, 10.0f });
    EXPECT_TRUE (target.last.dragged);
    mouse.release (target, { 50.0f, 10.0f });

    mouse.doubleClick (target, { 30.0f, 30.0f });
    EXPECT_TRUE (target.events.contains ("double"));
    // Exactly 2: the press and release on this target just before must not be counted into the
    // double click.
    EXPECT_EQ (target.last.clicks, 2);

    mouse.wheel (target, { 30.0f, 30.0f }, 0.25f);
    EXPECT_FLOAT_EQ (target.wheelDelta, 0.25f);
}

TEST (GuiTestHelpers, KeysReachCommandsThroughTheMappingsAndFocusedComponentsThroughThePeer)
{
    juce::ApplicationCommandManager manager;
    OneCommand target;
    manager.setFirstCommandTarget (&target);
    manager.registerAllCommandsForTarget (&target);

    const juce::KeyPress zoomIn ('=', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    EXPECT_TRUE (pressKey (*manager.getKeyMappings(), zoomIn));
    // No command owns this key, so the press is reported as unused and performed stays at 1.
    EXPECT_FALSE (pressKey (*manager.getKeyMappings(), juce::KeyPress ('-', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (target.performed, 1);
    // The target is declared after the manager and is destroyed first, so the manager must let go
    // of it here.
    manager.setFirstCommandTarget (nullptr);

    juce::Component window;
    window.setSize (200, 60);
    juce::TextEditor editor;
    editor.setBounds (10, 10, 150, 24);
    window.addAndMakeVisible (editor);
    DesktopWindow desktop (window);

    ASSERT_TRUE (giveKeyboardFocus (editor));
    // The text editor inserts the text character, the third argument, so the key code alone would
    // type nothing.
    pressKeyThroughPeer (window, juce::KeyPress ('a', {}, 'a'));
    EXPECT_EQ (editor.getText(), "a");
}

TEST (GuiTestHelpers, PaintingAtAScaleReportsThatPhysicalScale)
{
    RecordingComponent component;
    const auto image = paintAtScale (component, 2.0f);
    EXPECT_FLOAT_EQ (component.paintedScale, 2.0f);
    EXPECT_EQ (image.getWidth(), 400);

    snapshot (component);
    EXPECT_FLOAT_EQ (component.paintedScale, 1.0f);
}
