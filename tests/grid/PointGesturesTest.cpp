/*
 * Plays mouse gestures on the handles of the rows and checks what they do to the taps in the delay
 * line list. Most tests send events straight to a handle with HeadlessMouse, while the deletion
 * test goes through a real window so that JUCE's own dispatch takes part. One tap has a handle in
 * several rows at once, so a gesture in one row is also checked by its effect on the list and on
 * other rows. At zoom 1 a drag of 300 pixels moves a tap by 1.0, which makes 75 pixels 0.25 and
 * 150 pixels 0.5.
 */
#include "GridRig.h"

#include <gui/components/RootView.h>
#include <gui/lookandfeel/Palette.h>
#include <support/CapturedLog.h>

using namespace grid_testing;
using namespace testing_support;

namespace
{
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

// Finds a tap other than the given one through the volume row, which has a point for each tap.
// With two taps this is the copy a duplicate made; with no other tap the result is -1, which
// callers pass on without a check, so they assert the count first.
int otherTap (GridRig& rig, int id)
{
    for (auto& p : rig.single (PT::Volume).getPoints())
        if (p->getId() != id)
            return p->getId();

    return -1;
}
} // namespace

TEST (PointGestures, AltPressDuplicatesAtOnceAndTheOriginalFollowsTheDrag)
{
    GridRig rig;
    // A value of its own, 0.7, shows below that the copy takes over the tap's settings and not
    // just its position.
    const auto id = rig.addTap (0.5, PT::Volume, 0.7f);
    auto& volume = rig.single (PT::Volume);
    auto& point = *volume.findPoint (id);
    HeadlessMouse mouse (point);

    // Only the press so far: the copy has to be there before the first drag event, and the mouse
    // keeps holding the original.
    mouse.press (centreOf (point), altLeft);
    ASSERT_EQ (rig.list().getNumDelayLines(), 2) << "the copy exists before any movement";
    const auto copy = otherTap (rig, id);
    EXPECT_DOUBLE_EQ (rig.tap (copy).getPosition(), 0.5);
    EXPECT_NEAR (rig.tap (copy).getNormalisedValue (PT::Volume), 0.7f, 1.0e-6f);

    // The copy's points lie on top, in every row.
    EXPECT_EQ (volume.getChildren().getLast(), volume.findPoint (copy));
    EXPECT_NE (rig.single (PT::Pitch).findPoint (copy), nullptr);
    EXPECT_NE (rig.dual().findEntry (copy), nullptr);

    // The original moves by 75 / 300 = 0.25 and the copy stays behind at 0.5.
    mouse.drag (centreOf (point) + juce::Point<float> (75.0f, 0.0f));
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 0.75);
    EXPECT_DOUBLE_EQ (rig.tap (copy).getPosition(), 0.5);

    // Alt let go: the drag goes on.
    point.mouseDrag (mouse.makeEvent (centreOf (point) + juce::Point<float> (150.0f, 0.0f), left, 1));
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 1.0);

    mouse.release (centreOf (point) + juce::Point<float> (150.0f, 0.0f));
    EXPECT_EQ (rig.list().getNumDelayLines(), 2);
    EXPECT_DOUBLE_EQ (rig.tap (copy).getPosition(), 0.5);
}

TEST (PointGestures, AltPressedDuringAPlainDragFreezesThePoint)
{
    GridRig rig;
    const auto id = rig.addTap (0.5);
    auto& point = *rig.single (PT::Pan).findPoint (id);
    HeadlessMouse mouse (point);
    // Taken once, in the point's own coordinates, so the offsets below all start from the same
    // spot.
    const auto start = centreOf (point);

    mouse.press (start, left);
    mouse.drag (start + juce::Point<float> (75.0f, 0.0f));
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 0.75);

    // Alt comes too late to duplicate anything: the count stays at one and the tap waits at 0.75
    // although the pointer has moved on.
    point.mouseDrag (mouse.makeEvent (start + juce::Point<float> (150.0f, 0.0f), altLeft, 1));
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 0.75);
    EXPECT_EQ (rig.list().getNumDelayLines(), 1);

    // The pointer is where it was in the frozen event. With Alt gone the tap catches up with it at
    // once, because the offset still counts from the press.
    point.mouseDrag (mouse.makeEvent (start + juce::Point<float> (150.0f, 0.0f), left, 1));
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 1.0);
    mouse.release (start);
}

TEST (PointGestures, APlainClickChangesNothingAndADuplicateOfAConnectorDragsThePair)
{
    GridRig rig;
    const auto id = rig.addTap (0.5);
    auto& point = *rig.single (PT::Volume).findPoint (id);

    // A left click creates a tap on empty row space, so a click that leaked through the point to
    // its row would show up as a second tap.
    HeadlessMouse (point).click (centreOf (point));
    EXPECT_EQ (rig.list().getNumDelayLines(), 1);
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 0.5);

    // The connector joins the two filter handles of one tap, and an Alt press on it must copy the
    // whole tap just as a press on a point does.
    auto& connector = *rig.dual().findEntry (id)->connector;
    HeadlessMouse mouse (connector);
    mouse.press (centreOf (connector), altLeft);
    ASSERT_EQ (rig.list().getNumDelayLines(), 2);
    mouse.drag (centreOf (connector) + juce::Point<float> (150.0f, 0.0f));
    // The release goes back to where the press was, yet the tap keeps the 1.0 of the last drag:
    // letting go does not move it.
    mouse.release (centreOf (connector));

    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 1.0);
    EXPECT_DOUBLE_EQ (rig.tap (otherTap (rig, id)).getPosition(), 0.5);
}

TEST (PointGestures, DoubleClickResetsOnlyItsKindAndTheConnectorBoth)
{
    GridRig rig;
    // Volume, Pan and both filter kinds are all moved away from their defaults, so a reset that
    // reaches too far shows up in one of the others.
    const auto id = rig.addTap (0.5, PT::Volume, 0.8f);
    rig.list().setPosition (id, 0.5, PT::Pan, 0.2f);
    rig.list().setPosition (id, 0.5, PT::LowPass, 0.7f, PT::HiPass, 0.3f);

    auto& volume = *rig.single (PT::Volume).findPoint (id);
    HeadlessMouse (volume).doubleClick (centreOf (volume));
    // An offset of zero means the tap follows its main parameter again, while the untouched kinds
    // keep theirs.
    EXPECT_EQ (rig.tap (id).getOffset (PT::Volume), 0.0f);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::Pan), 0.2f, 1.0e-6f);
    EXPECT_NE (rig.tap (id).getOffset (PT::LowPass), 0.0f);

    // The same entry is used until the end of the test, so the row has to keep it through the
    // change of position below.
    const auto* entry = rig.dual().findEntry (id);
    HeadlessMouse (*entry->second).doubleClick (centreOf (*entry->second));
    EXPECT_EQ (rig.tap (id).getOffset (PT::HiPass), 0.0f);
    EXPECT_NE (rig.tap (id).getOffset (PT::LowPass), 0.0f);

    // HiPass was reset just above, so both values are set again; otherwise the connector would
    // have only LowPass left to clear.
    rig.list().setPosition (id, 0.5, PT::LowPass, 0.7f, PT::HiPass, 0.3f);
    HeadlessMouse (*entry->connector).doubleClick (centreOf (*entry->connector));
    EXPECT_EQ (rig.tap (id).getOffset (PT::LowPass), 0.0f);
    EXPECT_EQ (rig.tap (id).getOffset (PT::HiPass), 0.0f);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::Pan), 0.2f, 1.0e-6f);
    EXPECT_EQ (rig.list().getNumDelayLines(), 1) << "the clicks of a double click create nothing";
}

TEST (PointGestures, CtrlRightClickDeletesTheTapFromInsideItsOwnPress)
{
    // Through the window, so that JUCE goes on dispatching the press after the handle is gone:
    // every kind of handle of every row, under the address sanitizer in the sanitizer suite.
    GridRig rig (CS::stereo(), CS::create7point1point4(), false);
    // Large enough for the whole grid, 1260 wide and 8 * 150 high, so each handle can be reached
    // on screen and nothing has to scroll.
    rig.viewport.setSize (1260, 1200);
    ASSERT_EQ (rig.grid->getNumVisibleRows(), 8);

    // The events enter at the window and JUCE looks up the component under the mouse itself, as it
    // does for a user.
    DesktopWindow window (rig.viewport);
    PeerMouse mouse (rig.viewport);
    const juce::ModifierKeys ctrlRight (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier);
    const PT singleKinds[] { PT::Volume, PT::Center, PT::LFE, PT::Pan, PT::FrontRear, PT::TopBottom, PT::Pitch };

    // Gives each new tap fixed values, so that its handles stand at known heights. LowPass at 0.8
    // and HiPass at 0.2 keep the two filter handles apart, which leaves a length of connector
    // between them to press on.
    const auto newTap = [&] (double position) {
        const auto id = rig.addTap (position);

        for (auto kind : singleKinds)
            rig.list().setPosition (id, position, kind, 0.5f);

        rig.list().setPosition (id, position, PT::LowPass, 0.8f, PT::HiPass, 0.2f);
        return id;
    };

    // Deletes one tap through the given handle and checks that it is gone from the list and from
    // the rows, while a second tap survives.
    const auto deleteThrough = [&] (juce::Component& handle, ParameterRowBase& row, int id) {
        SCOPED_TRACE (testing::Message() << "handle of tap " << id << " in the row at y " << row.getY());
        // Worked out before the press, because the press destroys the handle and the release then
        // has to go to the row at the same spot.
        const auto inRow = row.getLocalPoint (&handle, centreOf (handle));
        // The deleted taps stand between 0.5 and 2.75, so this one at 3.5 never covers the handle
        // under test.
        const auto keep = rig.addTap (3.5);

        mouse.press (handle, centreOf (handle), ctrlRight);
        mouse.release (row, inRow);

        EXPECT_EQ (rig.list().findDelayLine (id), nullptr);
        EXPECT_NE (rig.list().findDelayLine (keep), nullptr);

        for (auto kind : singleKinds)
            EXPECT_EQ (rig.single (kind).findPoint (id), nullptr);

        EXPECT_EQ (rig.dual().findEntry (id), nullptr);
        EXPECT_EQ (rig.viewport.getViewPosition(), juce::Point<int>());
        // Removed again so that the list is empty after each round, which the final count relies
        // on.
        rig.list().removeDelayLine (keep);
    };

    auto position = 0.25;

    // A fresh tap for each handle, since each round deletes its own. The position grows before it
    // is used, so the first tap stands at 0.5.
    for (auto kind : singleKinds)
    {
        const auto id = newTap (position += 0.25);
        deleteThrough (*rig.single (kind).findPoint (id), rig.single (kind), id);
    }

    // The loop runs over pointers to members, and the ->* below picks the LowPass or the HiPass
    // handle from the entry.
    for (auto part : { &DualParameterRow::Entry::first, &DualParameterRow::Entry::second })
    {
        const auto id = newTap (position += 0.25);
        deleteThrough (*(rig.dual().findEntry (id)->*part), rig.dual(), id);
    }

    const auto id = newTap (position += 0.25);
    deleteThrough (*rig.dual().findEntry (id)->connector, rig.dual(), id);

    EXPECT_EQ (rig.list().getNumDelayLines(), 0);
}

TEST (PointGestures, AGreyPointStillTakesTheMouse)
{
    GridRig rig;
    // Switched off before the tap is added, so the new point has to take over the disabled state
    // of its row.
    rig.context.setParameterValue (PT::PanEnabled, 0.0f);
    const auto id = rig.addTap (0.5);
    auto& point = *rig.single (PT::Pan).findPoint (id);
    ASSERT_FALSE (point.isEnabled());

    HeadlessMouse mouse (point);
    mouse.press (centreOf (point));
    mouse.drag (centreOf (point) + juce::Point<float> (75.0f, 0.0f));
    mouse.release (centreOf (point));
    // Grey affects only the look: 75 pixels still move the tap from 0.5 to 0.75.
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 0.75);
}

TEST (PointGestures, TheMenuOpensOnlyWithAFactoryAMenuAndARootView)
{
    GridRig rig;
    const auto id = rig.addTap (0.5);
    auto& point = *rig.single (PT::Volume).findPoint (id);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // The log lives for one click only, so each call returns just the lines that click wrote.
    const auto rightClickLogs = [&] {
        CapturedLog log;
        HeadlessMouse (point).click (centreOf (point), right);
        return log.lines();
    };

    // The assertion on the count guards the access to lines[0]. In a lambda it leaves only the
    // lambda, so the steps after a failed one still run.
    const auto expectOneError = [] (const std::vector<CapturedLog::Line>& lines, const std::string& text) {
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_EQ (lines[0].level, spdlog::level::err);
        EXPECT_EQ (lines[0].text, text);
        EXPECT_TRUE (juce::String (lines[0].file).endsWith ("source/gui/components/rows/DelayLinePoint.cpp")) << lines[0].file;
    };

    // The row's own factory makes the menu; outside an editor there is no root to show it in.
    expectOneError (rightClickLogs(), "Failed to find the root component.");

    point.setContextMenuFactory ([] (int) { return std::unique_ptr<juce::Component>(); });
    expectOneError (rightClickLogs(), "Failed to create context menu.");

    point.setContextMenuFactory ({});
    expectOneError (rightClickLogs(), "No context menu factory set.");

    auto made = 0;
    point.setContextMenuFactory ([&made] (int tap) {
        ++made;
        auto menu = std::make_unique<juce::Component>();
        menu->setComponentID (juce::String (tap));
        return menu;
    });
    expectOneError (rightClickLogs(), "Failed to find the root component.");
    // The factory runs before the root is looked for, so a menu is made even when there is nowhere
    // to show it.
    EXPECT_EQ (made, 1);

    // Inside an editor the root is found and nothing is logged.
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto* root = findComponent<RootView> (editor);
    ASSERT_NE (root, nullptr);
    // Moves the viewport, and with it the grid and the point, below the root view, where the point
    // finds it among its parents.
    root->addAndMakeVisible (rig.viewport);
    EXPECT_TRUE (rightClickLogs().empty());
    EXPECT_EQ (made, 2);

    // The menu it made shows there, in a box of the root view.
    auto* box = findComponent<juce::CallOutBox> (*root);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), root);
    // The factory gave the menu the tap's id as its component ID, so this finds that very menu and
    // shows that the id was passed on.
    EXPECT_NE (findComponentNamed<juce::Component> (*box, juce::String (id)), nullptr);
    // A box goes away through a message and not at once, so the test pumps until the root no
    // longer holds one.
    box->dismiss();
    ASSERT_TRUE (pumpMessagesUntil ([root] { return findComponent<juce::CallOutBox> (*root) == nullptr; }));
    root->removeChildComponent (&rig.viewport);

    // An editor without its root view is not enough.
    editor.addAndMakeVisible (rig.viewport);
    expectOneError (rightClickLogs(), "Failed to find the root component.");
    EXPECT_EQ (made, 3);
    editor.removeChildComponent (&rig.viewport);

    // Still usable afterwards, and nothing was deleted or created by the right clicks.
    EXPECT_EQ (rig.list().getNumDelayLines(), 1);
    EXPECT_EQ (point.getTooltip(), "Left-Click-Drag: moves delay point | Left-Click: creates a new delay point | Alt-Left-Click-Drag duplicates delay point | Ctrl-Click-Drag enters precision mode | Right-Click: opens the delay point menu | Double-Click: resets delay point | Ctrl-Right-Click: deletes delay point.");
    EXPECT_EQ (rig.dual().findEntry (id)->connector->getTooltip(), point.getTooltip());
}

TEST (PointGestures, AFailedDuplicateMovesNothingAndAnUnknownRemovalChangesNothing)
{
    GridRig rig;
    const auto id = rig.addTap (0.5);

    // A handle whose tap is not in the list: the Alt-press duplicates nothing, so the Alt-drag
    // after it moves nothing; a plain drag still reaches the row's callback.
    DelayLinePoint lone (id + 1000, Palette::accentBlue, rig.list(), false);
    lone.setBounds (100, 50, 32, 32);
    // One count for each way a drag can reach the row, so a drag sent to the wrong callback is
    // told apart from one that is held back.
    auto drags = 0, duplicateDrags = 0;
    lone.setOnDrag ([&] (int, juce::Rectangle<int>, const juce::MouseEvent&, bool) { ++drags; });
    lone.setOnDuplicateDrag ([&] (int, const juce::MouseEvent&) { ++duplicateDrags; });

    HeadlessMouse mouse (lone);
    // With nothing duplicated, neither callback may fire during this drag: falling back to a plain
    // drag would move a tap the user meant to copy.
    mouse.press (centreOf (lone), altLeft);
    mouse.drag (centreOf (lone) + juce::Point<float> (40.0f, 0.0f));
    mouse.release (centreOf (lone) + juce::Point<float> (40.0f, 0.0f));
    EXPECT_EQ (rig.list().getNumDelayLines(), 1);
    EXPECT_EQ (duplicateDrags, 0);
    EXPECT_EQ (drags, 0);

    // The same handle after the failed attempt: a new press without Alt starts afresh and reports
    // its drag.
    mouse.press (centreOf (lone), left);
    mouse.drag (centreOf (lone) + juce::Point<float> (40.0f, 0.0f));
    EXPECT_EQ (drags, 1);

    // A removal for a tap without a point only lays the row out again.
    auto& volume = rig.single (PT::Volume);
    const auto bounds = volume.findPoint (id)->getBounds();
    // A null line stands for a removal. The id belongs to no point or entry, so the one tap has to
    // keep its handles, and laying out again must give the same bounds.
    volume.onDelayLineUpdated (id + 1000, nullptr);
    rig.dual().onDelayLineUpdated (id + 1000, nullptr);
    EXPECT_EQ (volume.getPoints().size(), 1u);
    EXPECT_EQ (rig.dual().getEntries().size(), 1u);
    EXPECT_EQ (volume.findPoint (id)->getBounds(), bounds);
}
