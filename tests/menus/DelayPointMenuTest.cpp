/*
 * Tests the context menus in which a tap's delay time and parameter values are typed in, reset or
 * deleted. A tap stores its position in bars, and the time field shows it in milliseconds for the
 * current tempo and time signature. The fixture opens a menu in a call-out box; Return applies the
 * edited fields to the tap, and the menu then closes its box. Changes to tempo, signature or tap
 * come back to an open menu as notifications handled on the message thread, so posted messages
 * have to be delivered before their effect can be checked.
 */
#include "MenuTestSupport.h"

#include <gui/components/rows/DualParameterContextMenu.h>
#include <gui/components/rows/SingleParameterContextMenu.h>
#include <model/ParameterTypes.h>
#include <support/TestContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace testing_support;
using namespace menus_test;
using Kind = flat::ParameterType;

namespace
{
/** Counts the list's notifications and remembers the ids it reports. */
struct TapRecorder : DelayLineList::Subscriber
{
    // A null line still counts as a notification but adds no id. Repeated updates of one tap keep
    // a single entry, so ids has the order of first appearance.
    void onDelayLineUpdated (int id, const DelayLine* line) override
    {
        ++notifications;

        if (line != nullptr && std::find (ids.begin(), ids.end(), id) == ids.end())
            ids.push_back (id);
    }

    std::vector<int> ids;
    int notifications = 0;
};

// Replaces the whole text the way a user would: insertTextAtCaret passes through the editor's
// input filter, which setText bypasses.
void type (juce::TextEditor& editor, const juce::String& text)
{
    editor.selectAll();
    editor.insertTextAtCaret (text);
}

/** Return as the field handles it: it posts its return action, which runs on the next message. */
void pressReturn (juce::TextEditor& editor)
{
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPostedMessages();
}

class DelayPointMenuTest : public ::testing::Test
{
protected:
    DelayPointMenuTest()
    {
        setTempo (120.0);
        context.getParameter (Kind::Volume).setValueNotifyingHost (context.getParameter (Kind::Volume).getDefaultValue());
    }

    void setTempo (double bpm, juce::AudioPlayHead::TimeSignature signature = {})
    {
        // The flag given to setBpm goes with the sync setting: both false here, both true where a
        // test plays the host. A default signature is JUCE's 4/4, in which 120 bpm makes a bar of
        // 2000 ms.
        context.setHostSyncEnabled (false);
        context.setBpm (bpm, false);
        context.setTimeSignature (signature);
        deliverPostedMessages();
    }

    int addTap (double bars)
    {
        auto line = std::make_unique<DelayLine> (context.getParameters(), bars);
        const auto id = line->getId();
        list().addDelayLine (std::move (line));
        return id;
    }

    DelayLineList& list() { return context.getDelayLineList(); }
    // The id has to be in the list, as the lookup is dereferenced directly.
    const DelayLine& tap (int id) { return *list().findDelayLine (id); }

    // Sizes the menu before launching, since the box takes its size from its content. The box
    // holds the menu from then on, so the returned reference is valid only until the box has
    // closed.
    template <typename Menu, typename... Args>
    Menu& open (Args&&... args)
    {
        auto menu = std::make_unique<Menu> (context, std::forward<Args> (args)...);
        auto* raw = menu.get();
        raw->setSize (Menu::defaultWidth, Menu::defaultHeight);
        launchProbe (lifetime, parent, std::move (menu));
        return *raw;
    }

    SingleParameterContextMenu& openSingle (Kind kind, int id) { return open<SingleParameterContextMenu> (kind, id); }
    DualParameterContextMenu& openDual (int id) { return open<DualParameterContextMenu> (Kind::LowPass, Kind::HiPass, id); }

    // Two more rounds of messages after the box has closed give a second, late close the chance to
    // show up in the count.
    void expectClosedOnce()
    {
        ASSERT_TRUE (pumpMessagesUntil ([this] { return lifetime.isClosed(); }));
        deliverPostedMessages (2);
        EXPECT_EQ (lifetime.contentDestructions, 1);
        EXPECT_TRUE (lifetime.boxGoneBeforeContent);
    }

    // Members are destroyed in reverse order, so the parent goes before the context and the look
    // and feel.
    DefaultLookAndFeelScope scope;
    TestContext context;
    Parent parent;
    Lifetime lifetime;
};
} // namespace

TEST_F (DelayPointMenuTest, LaysOutTimeValuesAndButtonsInRowsOf30Px)
{
    const auto id = addTap (0.5);
    auto& single = openSingle (Kind::Volume, id);

    // Rows are 30 px high and start 38 px apart, at 5, 43, 81 and 119. With one value the last row
    // ends at 119 + 30 = 149; a second value adds a row, 149 + 38 = 187.
    EXPECT_EQ (SingleParameterContextMenu::getLayoutHeight (1), 149);
    EXPECT_EQ (DualParameterContextMenu::defaultHeight, 187);
    EXPECT_EQ (single.getTimeEditor().getParentComponent()->getBounds(), juce::Rectangle<int> (90, 5, 65, 30));
    EXPECT_EQ (single.getValueEditor (0).getParentComponent()->getBounds(), juce::Rectangle<int> (90, 43, 65, 30));
    EXPECT_EQ (single.getResetButton().getBounds(), juce::Rectangle<int> (0, 81, 160, 30));
    EXPECT_EQ (single.getDeleteButton().getBounds(), juce::Rectangle<int> (0, 119, 160, 30));

    // Puts text and bounds of the direct label children into one string in child order, so a
    // single comparison covers wording, place and sequence.
    auto labels = [] (juce::Component& menu) {
        juce::StringArray texts;
        for (auto* child : menu.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText() + "@" + label->getBounds().toString());
        return texts.joinIntoString ("|");
    };
    EXPECT_EQ (labels (single), "Time (ms)@5 5 85 30|Volume@5 43 85 30");
    EXPECT_EQ (single.getResetButton().getButtonText(), "Reset");
    EXPECT_EQ (single.getDeleteButton().getButtonText(), "Delete");

    lifetime.box->dismiss();
    expectClosedOnce();

    // A fresh record for the second box: the old one already reads as closed and has counted one
    // destruction.
    lifetime = {};
    auto& dual = openDual (id);
    EXPECT_EQ (labels (dual), "Time (ms)@5 5 85 30|Low-Pass@5 43 85 30|Hi-Pass@5 81 85 30");
    EXPECT_EQ (dual.getValueEditor (1).getParentComponent()->getBounds(), juce::Rectangle<int> (90, 81, 65, 30));
    EXPECT_EQ (dual.getResetButton().getBounds(), juce::Rectangle<int> (0, 119, 160, 30));
    EXPECT_EQ (dual.getDeleteButton().getBounds(), juce::Rectangle<int> (0, 157, 160, 30));
    lifetime.box->dismiss();
    expectClosedOnce();
}

TEST_F (DelayPointMenuTest, TimeFieldShowsTheTapsDelayForTheTempoAndSignature)
{
    struct Case
    {
        double bpm;
        juce::AudioPlayHead::TimeSignature signature;
        double bars;
        const char* shown;
        bool enabled;
    };

    // A bar lasts 60000 / bpm * 4 * numerator / denominator ms. At 120 bpm, 6/8 makes 500 * 3 =
    // 1500. At 128 bpm a 4/4 bar is 1875 ms, and a quarter of it, 468.75, shows as 468.8.
    const Case cases[] = {
        { 120.0, { 4, 4 }, 0.5, "1000.0", true },
        { 120.0, { 6, 8 }, 1.0, "1500.0", true },
        { 128.0, { 4, 4 }, 0.25, "468.8", true },
        { 1.0, { 4, 4 }, 0.5, "120000.0", true }, // shown, though Return will not apply it
        { 0.5, { 4, 4 }, 0.5, "No bpm", false },
        { 120.0, { 0, 0 }, 0.5, "1000.0", true }, // a meaningless signature plays as 4/4
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm " + juce::String (c.signature.numerator) + "/" + juce::String (c.signature.denominator));
        setTempo (c.bpm, c.signature);
        const auto id = addTap (c.bars);

        SingleParameterContextMenu menu (context, Kind::Pan, id);
        EXPECT_EQ (menu.getTimeEditor().getText(), c.shown);
        EXPECT_EQ (menu.getTimeEditor().isEnabled(), c.enabled);
        EXPECT_EQ (menu.getValueEditor (0).getText(), tap (id).getValueText (Kind::Pan));
    }
}

TEST_F (DelayPointMenuTest, TypingATimeAndReturnMovesTheTapOnceAndCloses)
{
    const auto id = addTap (0.5);
    auto& menu = openSingle (Kind::Volume, id);
    ASSERT_EQ (menu.getTimeEditor().getText(), "1000.0");

    TapRecorder recorder;
    recorder.subscribe (list());
    // Subscribing reports the taps already in the list, so the counter starts afresh to count the
    // move alone.
    recorder.notifications = 0;
    const auto valueBefore = tap (id).getOffset (Kind::Volume);

    type (menu.getTimeEditor(), "500");
    pressReturn (menu.getTimeEditor());

    // 500 ms of a 2000 ms bar. The single notification below means that one Return makes one
    // change to the list.
    EXPECT_DOUBLE_EQ (tap (id).getPosition(), 0.25);
    EXPECT_EQ (tap (id).getOffset (Kind::Volume), valueBefore);
    EXPECT_EQ (recorder.notifications, 1);
    expectClosedOnce();
}

TEST_F (DelayPointMenuTest, FieldsFollowTempoAndSignatureChangesWhileTheTapStays)
{
    context.setHostSyncEnabled (true);
    context.setBpm (120.0, true);
    deliverPostedMessages();
    const auto id = addTap (0.5);
    auto& menu = openSingle (Kind::Pitch, id);
    ASSERT_EQ (menu.getTimeEditor().getText(), "1000.0");

    // At 60 bpm a 4/4 bar takes 4000 ms and half of it 2000; in 3/4 the bar is 3000 ms and half of
    // it 1500. The tap keeps its position in bars, so the text alone changes.
    context.setBpm (60.0, true);
    deliverPostedMessages();
    EXPECT_EQ (menu.getTimeEditor().getText(), "2000.0");

    context.setTimeSignature ({ 3, 4 });
    deliverPostedMessages();
    EXPECT_EQ (menu.getTimeEditor().getText(), "1500.0");
    EXPECT_DOUBLE_EQ (tap (id).getPosition(), 0.5);

    // Below 1 bpm: no time; Return in the value field applies the value only.
    context.setBpm (0.5, true);
    deliverPostedMessages();
    EXPECT_EQ (menu.getTimeEditor().getText(), "No bpm");
    EXPECT_FALSE (menu.getTimeEditor().isEnabled());

    type (menu.getValueEditor (0), "-5");
    pressReturn (menu.getValueEditor (0));
    EXPECT_DOUBLE_EQ (tap (id).getPosition(), 0.5);
    EXPECT_FLOAT_EQ (tap (id).getRealValue (Kind::Pitch), -5.0f);
    expectClosedOnce();
}

TEST_F (DelayPointMenuTest, AtExactlyOneBpmTheTimeShowsButIsNotApplied)
{
    setTempo (1.0);
    const auto id = addTap (0.5);
    auto& menu = openSingle (Kind::Pitch, id);
    ASSERT_EQ (menu.getTimeEditor().getText(), "120000.0");

    // Both fields are edited and Return is pressed in the time field, yet the value alone arrives.
    // An applied time would be 500 / 240000 of a bar and would throw the tap almost to zero.
    type (menu.getTimeEditor(), "500");
    type (menu.getValueEditor (0), "7");
    pressReturn (menu.getTimeEditor());

    EXPECT_DOUBLE_EQ (tap (id).getPosition(), 0.5);
    EXPECT_FLOAT_EQ (tap (id).getRealValue (Kind::Pitch), 7.0f);
    expectClosedOnce();
}

TEST_F (DelayPointMenuTest, TimeFieldsTakeDigitsAndPointsOnlyValueFieldsAMinusTooAtMostSeven)
{
    const auto id = addTap (0.5);
    SingleParameterContextMenu single (context, Kind::Pan, id);
    DualParameterContextMenu dual (context, Kind::LowPass, Kind::HiPass, id);

    struct Case
    {
        juce::TextEditor& editor;
        const char* typed;
        const char* kept;
    };

    // Characters that are not accepted drop out and the rest is kept, so 1e9 becomes 19. The limit
    // counts the minus: -1234567 has eight characters and loses its last.
    const Case cases[] = {
        { single.getTimeEditor(), "-12", "12" },
        { single.getTimeEditor(), "12345678", "1234567" },
        { single.getTimeEditor(), "1e9", "19" },
        { single.getTimeEditor(), "12.5ms", "12.5" },
        { single.getValueEditor (0), "-12", "-12" },
        { single.getValueEditor (0), "-1234567", "-123456" },
        { single.getValueEditor (0), "-inf", "-" },
        { dual.getTimeEditor(), "-3", "3" },
        { dual.getValueEditor (0), "-3", "-3" },
        { dual.getValueEditor (1), "abc-4.5", "-4.5" },
    };

    for (const auto& c : cases)
    {
        type (c.editor, c.typed);
        EXPECT_EQ (c.editor.getText(), c.kept) << c.typed;
    }
}

TEST_F (DelayPointMenuTest, TypedValuesGoThroughTheParametersConversionAndStayInRange)
{
    struct Case
    {
        Kind kind;
        const char* text;
        bool typed; // through the field's filter, or put into the field as it is
        float expected;
    };

    // What cannot be typed is also tried directly: the conversion must hold on its own.
    const Case cases[] = {
        { Kind::Volume, "-inf", true, 0.0f }, // the filter leaves "-": no number, 0 dB
        { Kind::Volume, "-inf", false, 0.0f }, // infinite text reads as no number
        { Kind::Volume, "1e9", true, 19.0f },
        { Kind::Volume, "1e9", false, 24.0f }, // clamped to the top of the range
        { Kind::Volume, "-1e9", false, -100.0f },
        { Kind::Volume, "abc", false, 0.0f },
        { Kind::Volume, "", true, 0.0f },
        { Kind::Pitch, "-99", true, -12.0f },
        { Kind::Pitch, "nan", false, 0.0f },
        { Kind::Pan, "250", true, 100.0f },
        { Kind::LowPass, "1e9", false, 20000.0f },
        { Kind::LowPass, "", true, 20.0f }, // 0 Hz is below the range: its bottom
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParameterId (c.kind) + " \"" + c.text + "\"" + (c.typed ? " typed" : " set"));
        const auto id = addTap (0.5);
        SingleParameterContextMenu menu (context, c.kind, id);
        auto& field = menu.getValueEditor (0);

        // Marks the field as edited. Return skips untouched fields, and setText with false
        // announces no change, so text set directly would otherwise not be applied.
        type (field, "1");
        if (c.typed)
            type (field, c.text);
        else
            field.setText (c.text, false);

        pressReturn (field);

        const auto range = getParameterRange (c.kind);
        const auto value = tap (id).getRealValue (c.kind);
        EXPECT_TRUE (std::isfinite (value));
        EXPECT_GE (value, range.start);
        EXPECT_LE (value, range.end);
        EXPECT_NEAR (value, c.expected, 0.01f);
        EXPECT_DOUBLE_EQ (tap (id).getPosition(), 0.5);
    }
}

TEST_F (DelayPointMenuTest, ReturnAppliesOnlyEditedFieldsSoNothingDriftsOffTheGrid)
{
    setTempo (128.0);
    const auto id = addTap (0.25);
    // An uneven number, so that a round trip through the field's rounded text would show up as a
    // changed offset.
    list().setPosition (id, 0.25, Kind::Volume, 0.61234f);
    const auto offset = tap (id).getOffset (Kind::Volume);

    // Only the value: the snapped position stays exact although its text reads "468.8".
    {
        auto& menu = openSingle (Kind::Volume, id);
        ASSERT_EQ (menu.getTimeEditor().getText(), "468.8");
        type (menu.getValueEditor (0), "-6");
        pressReturn (menu.getValueEditor (0));
        // Compared exactly: re-reading 468.8 would give 468.8 / 1875 = 0.250027 instead of 0.25.
        EXPECT_EQ (tap (id).getPosition(), 0.25);
        EXPECT_NEAR (tap (id).getRealValue (Kind::Volume), -6.0f, 0.01f);
        expectClosedOnce();
    }

    // Nothing edited: Return closes and changes nothing.
    list().setPosition (id, 0.25, Kind::Volume, 0.61234f);
    lifetime = {};
    {
        auto& menu = openSingle (Kind::Volume, id);
        pressReturn (menu.getTimeEditor());
        EXPECT_EQ (tap (id).getPosition(), 0.25);
        EXPECT_EQ (tap (id).getOffset (Kind::Volume), offset);
        expectClosedOnce();
    }

    // Only the time: the value keeps its exact offset.
    lifetime = {};
    {
        auto& menu = openSingle (Kind::Volume, id);
        type (menu.getTimeEditor(), "234.4");
        pressReturn (menu.getTimeEditor());
        EXPECT_NEAR (tap (id).getPosition(), 0.125, 0.0001);
        EXPECT_EQ (tap (id).getOffset (Kind::Volume), offset);
        expectClosedOnce();
    }

    // An edit that a refresh overwrote no longer counts as one.
    lifetime = {};
    {
        auto& menu = openSingle (Kind::Volume, id);
        type (menu.getTimeEditor(), "100");
        // The tap stays where it is, but the menu rewrites its fields on the notification and the
        // typed 100 is lost. Were the field still taken as edited, Return would apply 468.8 and
        // shift the position to 0.250027.
        list().setPosition (id, 0.25, true);
        EXPECT_EQ (menu.getTimeEditor().getText(), "468.8");
        pressReturn (menu.getTimeEditor());
        EXPECT_EQ (tap (id).getPosition(), 0.25);
        expectClosedOnce();
    }
}

TEST_F (DelayPointMenuTest, DualMenuResetsBothCutOffsAndEditsOneWithoutMovingTheOther)
{
    const auto id = addTap (0.5);
    // Both offsets start uneven, so a write to the low-pass, even of its own displayed value,
    // would show in the exact comparison below.
    list().setPosition (id, 0.5, Kind::LowPass, 0.4321f, Kind::HiPass, 0.1234f);
    const auto lowPassOffset = tap (id).getOffset (Kind::LowPass);

    auto& menu = openDual (id);
    EXPECT_EQ (menu.getValueEditor (0).getText(), tap (id).getValueText (Kind::LowPass));
    EXPECT_EQ (menu.getValueEditor (1).getText(), tap (id).getValueText (Kind::HiPass));

    type (menu.getValueEditor (1), "500");
    pressReturn (menu.getValueEditor (1));
    EXPECT_EQ (tap (id).getPosition(), 0.5);
    EXPECT_EQ (tap (id).getOffset (Kind::LowPass), lowPassOffset);
    EXPECT_NEAR (tap (id).getRealValue (Kind::HiPass), 500.0f, 0.5f);
    expectClosedOnce();

    lifetime = {};
    auto& again = openDual (id);
    // triggerClick works asynchronously, so the offsets are read after the messages have run and
    // the box has closed.
    again.getResetButton().triggerClick();
    expectClosedOnce();
    EXPECT_EQ (tap (id).getOffset (Kind::LowPass), 0.0f);
    EXPECT_EQ (tap (id).getOffset (Kind::HiPass), 0.0f);
}

TEST_F (DelayPointMenuTest, ResetAndDeleteActOnTheirTapOnlyAndClose)
{
    const auto id = addTap (0.5);
    const auto other = addTap (0.75);
    // Three offsets are set: the one to reset, the same parameter on another tap and another
    // parameter on the same tap. The last two would reveal a reset that reaches too far.
    list().setPosition (id, 0.5, Kind::Pan, 0.9f);
    list().setPosition (other, 0.75, Kind::Pan, 0.9f);
    list().setPosition (id, 0.5, Kind::Volume, 0.9f);

    auto& reset = openSingle (Kind::Pan, id);
    reset.getResetButton().triggerClick();
    expectClosedOnce();
    EXPECT_EQ (tap (id).getOffset (Kind::Pan), 0.0f);
    EXPECT_NE (tap (id).getOffset (Kind::Volume), 0.0f);
    EXPECT_NE (tap (other).getOffset (Kind::Pan), 0.0f);

    lifetime = {};
    auto& remove = openSingle (Kind::Pan, id);
    remove.getDeleteButton().triggerClick();
    expectClosedOnce();
    EXPECT_EQ (list().findDelayLine (id), nullptr);
    EXPECT_EQ (list().getNumDelayLines(), 1);
}

TEST_F (DelayPointMenuTest, ATapRemovedElsewhereClosesTheMenuOnceAndItTouchesNothingMore)
{
    // Each way takes the menu's tap out of the list while the menu is open; the id matters to the
    // first alone.
    struct Way
    {
        const char* name;
        std::function<void (DelayLineList&, int id)> remove;
    };

    const Way ways[] = {
        { "another point's gesture", [] (DelayLineList& l, int id) { l.removeDelayLine (id); } },
        { "Clear All", [] (DelayLineList& l, int) { l.removeAllDelayLines(); } },
        { "a restore", [] (DelayLineList& l, int) {
             flat::DelayLineListT state;
             state.delayLines.push_back (std::make_unique<flat::DelayLineT>());
             state.delayLines.back()->position = 0.75;
             l.fromFlat (&state);
             // Its taps in at once, without running the loop.
             l.finishPreparations();
         } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        list().removeAllDelayLines();
        lifetime = {};
        const auto id = addTap (0.5);
        auto& menu = openDual (id);

        way.remove (list(), id);
        // Taken after the removal because the restore brings in a tap of its own, while the other
        // two leave the list empty.
        const auto survivors = list().getNumDelayLines();
        TapRecorder recorder;
        recorder.subscribe (list());
        recorder.notifications = 0;

        // Before the box has closed, nothing the menu still offers reaches the list. Return and
        // the clicks are posted behind the box's own dismissal, and run before the box goes.
        type (menu.getTimeEditor(), "10");
        type (menu.getValueEditor (0), "100");
        // Sent without pressReturn, which would run the message loop and could close the box
        // before the two clicks are posted.
        menu.getValueEditor (0).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        menu.getResetButton().triggerClick();
        menu.getDeleteButton().triggerClick();

        expectClosedOnce();
        EXPECT_EQ (recorder.notifications, 0);
        EXPECT_EQ (list().getNumDelayLines(), survivors);
    }
}

TEST_F (DelayPointMenuTest, NotificationsFromAnotherThreadWaitForTheMessageThread)
{
    const auto id = addTap (0.5);
    auto& menu = openSingle (Kind::Volume, id);

    // The field keeps its old text until the message thread runs its messages, then shows the time
    // for 60 bpm, half of a 4000 ms bar. The context itself still has 120 bpm, so the tempo is
    // taken from the notification.
    std::thread host ([&menu] { menu.onBpmUpdated (60.0, true); });
    host.join();
    EXPECT_EQ (menu.getTimeEditor().getText(), "1000.0");
    deliverPostedMessages();
    EXPECT_EQ (menu.getTimeEditor().getText(), "2000.0");

    // A null line for its own tap tells the menu to close. The removal that follows tells it
    // again, and the content still has to be destroyed just once.
    std::thread stale ([&menu, id] { menu.onDelayLineUpdated (id, nullptr); });
    stale.join();
    list().removeDelayLine (id);
    expectClosedOnce();
}

TEST_F (DelayPointMenuTest, WithTheContextGoneReturnAppliesNothingAndCloses)
{
    auto other = std::make_unique<TestContext>();
    auto line = std::make_unique<DelayLine> (other->getParameters(), 0.5);
    const auto id = line->getId();
    other->getDelayLineList().addDelayLine (std::move (line));

    auto menu = std::make_unique<SingleParameterContextMenu> (*other, Kind::Volume, id);
    auto* raw = menu.get();
    menu->setSize (160, 150);
    launchProbe (lifetime, parent, std::move (menu));

    // The menu is still open and outlives the context and its list. With the tap gone too, what is
    // left to check is that typing and Return run through and that the box closes once.
    other.reset();
    type (raw->getValueEditor (0), "10");
    pressReturn (raw->getValueEditor (0));
    expectClosedOnce();
}

TEST (DelayPointMenuProcessor, AStateRestoreFromAHostThreadClosesTheOpenMenu)
{
    // Uses the whole plugin instead of the fixture's context, because the restore has to come in
    // through the processor.
    DefaultLookAndFeelScope scope;
    PluginUnderTest plugin;
    auto& processor = plugin.getProcessor();
    Parent parent;
    Lifetime lifetime;

    TapRecorder recorder;
    recorder.subscribe (plugin.getContext().getDelayLineList());
    ASSERT_EQ (recorder.ids.size(), 4u);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    auto menu = std::make_unique<SingleParameterContextMenu> (plugin.getContext(), Kind::Volume, recorder.ids.front());
    menu->setSize (160, 150);
    launchProbe (lifetime, parent, std::move (menu));

    // The message thread waits in join() without running messages, so the restore must be able to
    // return without it; the menu closes afterwards, once messages run. The restored state is the
    // one just saved, and the menu closes all the same.
    std::thread host ([&] { processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize())); });
    host.join();

    ASSERT_TRUE (pumpMessagesUntil ([&lifetime] { return lifetime.isClosed(); }));
    // The restored taps' resources are made a slice at a time.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return plugin.getContext().getDelayLineList().getNumDelayLines() == 4; }));
    deliverPostedMessages (2);
    EXPECT_EQ (lifetime.contentDestructions, 1);
    EXPECT_TRUE (lifetime.boxGoneBeforeContent);
}

TEST_F (DelayPointMenuTest, TheRowsFactoriesMakeEachMenuAtItsSizeForTheTapClicked)
{
    const auto id = addTap (0.5);

    struct Case
    {
        ParameterContextMenu::Factory factory;
        juce::Rectangle<int> size;
        std::vector<Kind> kinds;
    };

    // The single menu is 150 px high, one more than its layout needs; the dual menu has exactly
    // its 187.
    const Case cases[] = {
        { SingleParameterContextMenu::makeFactory (context, Kind::Volume), { 160, 150 }, { Kind::Volume } },
        { SingleParameterContextMenu::makeFactory (context, Kind::TopBottom), { 160, 150 }, { Kind::TopBottom } },
        { DualParameterContextMenu::makeFactory (context, Kind::LowPass, Kind::HiPass), { 160, 187 }, { Kind::LowPass, Kind::HiPass } },
    };

    for (const auto& c : cases)
    {
        const auto made = c.factory (id);
        auto* menu = dynamic_cast<ParameterContextMenu*> (made.get());
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->getBounds(), c.size);
        EXPECT_EQ (menu->getId(), id);
        ASSERT_EQ (menu->getNumValueFields(), static_cast<int> (c.kinds.size()));

        for (int i = 0; i < menu->getNumValueFields(); ++i)
        {
            EXPECT_EQ (menu->getValueType (i), c.kinds[static_cast<size_t> (i)]);
            EXPECT_EQ (menu->getValueEditor (i).getText(), tap (id).getValueText (c.kinds[static_cast<size_t> (i)]));
        }
    }

    EXPECT_NE (dynamic_cast<DualParameterContextMenu*> (cases[2].factory (id).get()), nullptr);
    EXPECT_NE (dynamic_cast<SingleParameterContextMenu*> (cases[0].factory (id).get()), nullptr);
}

TEST_F (DelayPointMenuTest, APointLaunchesItsMenuBesideItInTheRootAndDeleteRemovesTheTap)
{
    // What a point does on a right click: its row's factory makes the menu, the box opens in the
    // root with the point's bounds in the root's coordinates.
    juce::Component row, point;
    parent.addAndMakeVisible (row);
    row.setBounds (60, 200, 800, 150);
    row.addAndMakeVisible (point);
    point.setBounds (284, 59, 32, 32);

    DesktopWindow window (parent);
    PeerMouse mouse (parent);
    const auto id = addTap (0.5);
    const auto other = addTap (0.75);

    // Offsets add up through the row: x is 60 + 284 = 344 and y is 200 + 59 = 259, giving a 32 px
    // square at (344, 259) in the parent.
    const auto area = parent.getLocalArea (&point, point.getLocalBounds());
    auto& box = launchProbe (lifetime, parent, DualParameterContextMenu::makeFactory (context, Kind::LowPass, Kind::HiPass) (id), area);
    EXPECT_EQ (box.getParentComponent(), &parent);
    // The 10 px around the panel may overlap the point, the panel may not. The next check keeps
    // the box close: at most 32 px from the point's centre to the nearest spot of the box.
    EXPECT_FALSE (box.getBounds().reduced (10).intersects (area));
    EXPECT_LE (box.getBounds().getConstrainedPoint (area.getCentre()).getDistanceFrom (area.getCentre()), 32);
    EXPECT_TRUE (parent.getLocalBounds().contains (box.getBounds()));

    // Looked up in the component tree because the factory's result was handed straight to the box.
    // The pointer is dead once the box has closed.
    auto* menu = findComponent<DualParameterContextMenu> (parent);
    ASSERT_NE (menu, nullptr);
    mouse.click (menu->getDeleteButton(), menu->getDeleteButton().getLocalBounds().getCentre().toFloat());
    expectClosedOnce();
    EXPECT_EQ (list().findDelayLine (id), nullptr);
    EXPECT_NE (list().findDelayLine (other), nullptr);
}

TEST_F (DelayPointMenuTest, EscapeInAFieldAppliesNothingAndOnlyTheNextEscapeClosesTheMenu)
{
    DesktopWindow window (parent);
    const auto id = addTap (0.5);
    auto& menu = openSingle (Kind::Volume, id);
    const auto offset = tap (id).getOffset (Kind::Volume);

    // The box hands its focus to the first field.
    auto& time = menu.getTimeEditor();
    // Focus arrives through the message loop, and the first Escape needs the field to have it.
    ASSERT_TRUE (pumpMessagesUntil ([&time] { return time.hasKeyboardFocus (false); }));
    type (time, "500");

    // The field takes this Escape and gives up its focus; the typed 500 stays as text. The next
    // Escape finds the field without focus and closes the box, and the 500 ms, which would be
    // position 0.25, are not applied.
    EXPECT_TRUE (pressKeyThroughPeer (parent, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (time.hasKeyboardFocus (false));
    pumpMessagesFor (50);
    EXPECT_FALSE (lifetime.isClosed());
    EXPECT_EQ (time.getText(), "500");

    EXPECT_TRUE (pressKeyThroughPeer (parent, juce::KeyPress (juce::KeyPress::escapeKey)));
    expectClosedOnce();
    EXPECT_EQ (tap (id).getPosition(), 0.5);
    EXPECT_EQ (tap (id).getOffset (Kind::Volume), offset);
}
