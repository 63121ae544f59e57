// The keyboard commands reach the main view with nothing focused; every zoom renews the limits.

#include "ShellTestSupport.h"

#include <support/CapturedLog.h>

using namespace testing_support;
using namespace shell_testing;

namespace
{
// One key, the zoom stored before and after it, and the widest window allowed afterwards: the
// grid's width plus 167 px for the parameter column.
struct CommandCase
{
    const char* name;
    int key;
    double zoomBefore;
    double zoomAfter;
    int maximumWidthAfter;
};

// Gives failures a readable name; it must share a namespace with CommandCase to be found.
void PrintTo (const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class ZoomKeys : public ::testing::TestWithParam<CommandCase>
{
};

// Reads the stored settings and not a view, so it shows a change before the views have followed
// it.
double zoomOf (PluginContext& context)
{
    return context.getTimelineSettings().zoom;
}

// Changes the zoom and leaves the other settings alone. The listeners are told asynchronously, so
// a caller has to pump messages before it looks at the editor.
void setZoom (PluginContext& context, double zoom)
{
    context.updateTimelineSettings ([zoom] (flat::TimelineSettingsT& s) { s.zoom = zoom; }, kdsp::CallbackStrategy::Asynchronous);
}
} // namespace

TEST_P (ZoomKeys, EachFormOfTheKeyZoomsWithNothingFocusedAndRenewsTheMaximumWidth)
{
    const auto& c = GetParam();
    PluginUnderTest plugin;
    auto& context = plugin.getContext();
    auto& editor = plugin.openEditor();
    setZoom (context, c.zoomBefore);
    // 1427 is the maximum width at zoom 1, so a different value shows that the new zoom has
    // arrived. A case that starts at 1.0 has no change to wait for, and without the second
    // condition it would wait in vain.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) != 1427 || c.zoomBefore == 1.0; }));

    juce::Component::unfocusAllComponents();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // The key goes straight to the key mappings, so the command has to find its target without
    // help from the keyboard focus.
    EXPECT_TRUE (pressKey (*context.getCommandManager().getKeyMappings(), juce::KeyPress (c.key, ctrlShift, 0)));
    // Checked without pumping: the command changes the stored zoom before pressKey returns,
    // whereas the limits below follow with a later message.
    EXPECT_DOUBLE_EQ (zoomOf (context), c.zoomAfter);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == c.maximumWidthAfter; })) << maximumWidthOf (editor);
}

// The grid is 4 × 300 × zoom + 60 px wide: 1500 at 1.2, 1020 at 0.8 and 1260 at 1.0. The reset
// cases start from 1.2, since at 1.0 a reset that did nothing would pass. Each command has two
// keys, because Shift turns one character into the other on common keyboards.
INSTANTIATE_TEST_SUITE_P (Commands,
                          ZoomKeys,
                          ::testing::Values (CommandCase { "ZoomInEquals", '=', 1.0, 1.2, 1500 + 167 },
                                             CommandCase { "ZoomInPlus", '+', 1.0, 1.2, 1500 + 167 },
                                             CommandCase { "ZoomOutMinus", '-', 1.0, 0.8, 1020 + 167 },
                                             CommandCase { "ZoomOutUnderscore", '_', 1.0, 0.8, 1020 + 167 },
                                             CommandCase { "ResetZero", '0', 1.2, 1.0, 1260 + 167 },
                                             CommandCase { "ResetParenthesis", ')', 1.2, 1.0, 1260 + 167 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Commands, NamesCategoriesAndBothDefaultKeysOfEachCommand)
{
    PluginUnderTest plugin;
    plugin.openEditor();
    auto& manager = plugin.getContext().getCommandManager();
    auto& mappings = *manager.getKeyMappings();

    struct Expected
    {
        MainView::CommandId id;
        const char* name;
        const char* category;
        // Compared in order, so the sequence of the default keys counts as well as the keys
        // themselves.
        std::vector<juce::KeyPress> keys;
    };

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const Expected expected[] = {
        { MainView::zoomIn, "Zoom In", "Zoom", { juce::KeyPress ('=', ctrlShift, 0), juce::KeyPress ('+', ctrlShift, 0) } },
        { MainView::zoomOut, "Zoom Out", "Zoom", { juce::KeyPress ('-', ctrlShift, 0), juce::KeyPress ('_', ctrlShift, 0) } },
        { MainView::resetZoom, "Reset Zoom", "Zoom", { juce::KeyPress ('0', ctrlShift, 0), juce::KeyPress (')', ctrlShift, 0) } },
        { MainView::undo, "Undo", "Undo/Redo", { juce::KeyPress ('z', ctrl, 0) } },
    };

    for (const auto& e : expected)
    {
        const auto* info = manager.getCommandForID (e.id);
        // Stops here for a command that is not registered, before the pointer is used.
        ASSERT_NE (info, nullptr) << e.name;
        EXPECT_EQ (info->shortName, e.name);
        EXPECT_EQ (info->description, e.name);
        EXPECT_EQ (info->categoryName, e.category);
        // No flags means that the command is neither disabled nor ticked.
        EXPECT_EQ (info->flags, 0);
        const auto assigned = mappings.getKeyPressesAssignedToCommand (e.id);
        EXPECT_EQ (std::vector<juce::KeyPress> (assigned.begin(), assigned.end()), e.keys) << e.name;
    }
}

TEST (Commands, UndoIsConsumedChangesNothingAndSaysSo)
{
    PluginUnderTest plugin;
    auto& context = plugin.getContext();
    plugin.openEditor();
    juce::Component::unfocusAllComponents();

    // Starts capturing after the editor has opened, so that the single line expected below can
    // come from the key press alone.
    CapturedLog log;
    EXPECT_TRUE (pressKey (*context.getCommandManager().getKeyMappings(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));

    EXPECT_TRUE (log.contains (spdlog::level::info, "Silently ignoring undo command."));
    const auto lines = log.lines();
    // Guards the access to lines[0] and shows that one press logs one line.
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_NE (lines[0].file.find ("MainView"), std::string::npos);
    EXPECT_DOUBLE_EQ (zoomOf (context), 1.0);
    EXPECT_EQ (context.getDelayLineList().getNumDelayLines(), 4);
}

TEST (Commands, AKeyPressedInTheEditorWindowWithNothingFocusedReachesTheMainView)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditorOnDesktop();
    juce::Component::unfocusAllComponents();

    // Takes the whole way through the window's peer, unlike the tests that call the key mappings
    // directly, and therefore needs an editor on the desktop.
    EXPECT_TRUE (pressKeyThroughPeer (editor, juce::KeyPress ('+', ctrlShift, 0)));
    EXPECT_DOUBLE_EQ (zoomOf (plugin.getContext()), 1.2);
}

TEST (Commands, ZoomButtonsActLikeTheCommandsAtOnce)
{
    PluginUnderTest plugin;
    auto& context = plugin.getContext();
    auto& editor = plugin.openEditor();
    auto& view = mainViewOf (editor);

    view.getZoomInButton().triggerClick();
    // triggerClick posts the click, so the zoom changes only once messages are pumped.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return zoomOf (context) != 1.0; }));
    EXPECT_DOUBLE_EQ (zoomOf (context), 1.2);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return maximumWidthOf (editor) == 1667; }));

    // invokeDirectly runs the command before it returns.
    view.getZoomOutButton().onClick();
    // The step is a fifth of the current zoom: 1.2 - 0.24 = 0.96. A fixed step of 0.2 would lead
    // back to 1.0.
    EXPECT_DOUBLE_EQ (zoomOf (context), 1.2 - 0.2 * 1.2);
}

TEST (Commands, NoTargetIsLeftBehindOnceTheEditorHasClosed)
{
    PluginUnderTest plugin;
    // The command manager belongs to the plugin's context and outlives the editor, so a target
    // that stayed registered would point to a destroyed view.
    auto& manager = plugin.getContext().getCommandManager();
    plugin.openEditor();
    plugin.closeEditor();

    EXPECT_EQ (manager.getFirstCommandTarget (MainView::zoomIn), nullptr);
    // With no target the key is not consumed, and the zoom stays at 1.0.
    EXPECT_FALSE (pressKey (*manager.getKeyMappings(), juce::KeyPress ('=', ctrlShift, 0)));
    EXPECT_DOUBLE_EQ (zoomOf (plugin.getContext()), 1.0);

    // A new editor registers the same commands again and takes them.
    plugin.openEditor();
    EXPECT_TRUE (pressKey (*manager.getKeyMappings(), juce::KeyPress ('=', ctrlShift, 0)));
    EXPECT_DOUBLE_EQ (zoomOf (plugin.getContext()), 1.2);
}
