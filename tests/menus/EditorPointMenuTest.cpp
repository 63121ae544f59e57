/*
 * Drives a point's context menu with real mouse and key events through the editor's window, and
 * checks the result in the delay line list as well as in the rows. One tap appears as several
 * points, so the test edits its time from one of them, then deletes it from another. Menus open
 * and close on the message loop, so each step is pumped until its effect shows before the next one
 * begins.
 */
#include "MenuTestSupport.h"

#include <gui/components/RootView.h>
#include <gui/components/rows/DelayLinePoint.h>
#include <gui/components/rows/SingleParameterContextMenu.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;
using namespace menus_test;

namespace
{
/** The editor's points of one tap, in every row. */
std::vector<DelayLinePoint*> pointsOf (juce::Component& editor, int id)
{
    // Walks the whole component tree depth first, parents before children. The lambda captures
    // itself by reference to recurse, which works because it is only called while this function
    // runs.
    std::vector<DelayLinePoint*> points;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        if (auto* p = dynamic_cast<DelayLinePoint*> (&c); p != nullptr && p->getId() == id)
            points.push_back (p);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (editor);
    return points;
}
} // namespace

TEST (EditorPointMenu, RightClickOpensTheMenuBesideThePointWhoseTimeMovesTheTapInEveryRowAndDeleteRemovesIt)
{
    DefaultLookAndFeelScope scope;
    PluginUnderTest plugin;
    auto& context = plugin.getContext();
    // With host sync off the tempo is fixed at 120 BPM, so a beat lasts 500 ms and a bar of four
    // beats 2000 ms. The tap at 0.5 bar must therefore read 1000.0 in the menu, and typing 500
    // must give 500 / 2000 = 0.25 bar.
    context.setHostSyncEnabled (false);
    context.setBpm (120.0, false);
    auto& editor = plugin.openEditorOnDesktop();
    deliverPostedMessages();
    auto* root = findComponent<RootView> (editor);
    ASSERT_NE (root, nullptr);

    Ids taps;
    taps.subscribe (context.getDelayLineList());
    const auto id = taps.ids[1]; // the default tap at 0.5 bar
    ASSERT_EQ (context.getDelayLineList().findDelayLine (id)->getPosition(), 0.5);
    auto points = pointsOf (editor, id);
    // Several points are needed: the menu is opened from one row first and from a different row
    // later.
    ASSERT_GE (points.size(), 3u);
    auto* point = points.front();
    const auto findMenu = [&editor] { return findComponent<ParameterContextMenu> (editor); };

    PeerMouse mouse (editor);
    const auto centre = point->getLocalBounds().getCentre().toFloat();
    mouse.click (*point, centre, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenu() != nullptr; }));

    auto* menu = findMenu();
    auto* box = menu->findParentComponentOfClass<ContextMenu>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), root);
    const auto area = root->getLocalArea (point, point->getLocalBounds());
    // The box's outer 10 pixels may overlap the point; only what lies further in must keep clear
    // of it.
    EXPECT_FALSE (box->getBounds().reduced (10).intersects (area));
    // The constrained point is the spot in the box nearest to the point's centre, so this limits
    // the gap between them to 32 pixels.
    EXPECT_LE (box->getBounds().getConstrainedPoint (area.getCentre()).getDistanceFrom (area.getCentre()), 32);
    EXPECT_EQ (menu->getTimeEditor().getText(), "1000.0");
    saveForReview (snapshot (editor), "menu-point-editor");

    // Typing 500 ms and Return moves the tap to 0.25 bar in every row and closes the menu.
    auto& time = menu->getTimeEditor();
    // The key press goes to the window, which hands it to whichever component has focus. The field
    // must have focus before Return is sent, and selecting all first makes 500 replace the old
    // text instead of joining it.
    mouse.click (time, time.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpMessagesUntil ([&time] { return time.hasKeyboardFocus (false); }));
    time.selectAll();
    time.insertTextAtCaret ("500");
    EXPECT_TRUE (pressKeyThroughPeer (editor, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenu() == nullptr; }));
    EXPECT_DOUBLE_EQ (context.getDelayLineList().findDelayLine (id)->getPosition(), 0.25);
    // Collected afresh, so that the loop and the search below use the points now in the tree and
    // not pointers taken before the edit.
    points = pointsOf (editor, id);
    for (auto* p : points)
        EXPECT_DOUBLE_EQ (p->getPosition(), 0.25);

    // Open again from another row: Delete removes the tap everywhere and closes.
    const auto seen = [first = points.front()] (DelayLinePoint* p) {
        auto* viewport = p->findParentComponentOfClass<juce::Viewport>();
        // A click through the window only reaches a point that is on screen, so one scrolled
        // partly or wholly out of its viewport does not qualify.
        return p != first && p->isShowing() && viewport != nullptr && viewport->getScreenBounds().contains (p->getScreenBounds());
    };
    const auto other = std::find_if (points.begin(), points.end(), seen);
    ASSERT_NE (other, points.end());
    point = *other;
    mouse.click (*point, point->getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenu() != nullptr; }));
    auto& remove = findMenu()->getDeleteButton();
    mouse.click (remove, remove.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenu() == nullptr; }));
    EXPECT_EQ (context.getDelayLineList().findDelayLine (id), nullptr);
    EXPECT_TRUE (pointsOf (editor, id).empty());
    // No modal component may remain, since it would go on blocking input to the editor.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
