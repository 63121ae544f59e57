/*
 * Checks that the division menu and the grid settings in the plugin context follow each other in
 * both directions. Tests store settings through the context or click the menu's buttons, deliver
 * the posted messages, and then compare the ticked texts and the stored values. The menu is
 * created by each test after the first settings are stored, so its opening state can be checked
 * too.
 */
#include "SettingsTestSupport.h"

#include <gui/components/DivisionMenu.h>

using namespace testing_support;

namespace
{
class DivisionMenuTest : public SettingsTest
{
protected:
    // Changes both settings in one update, then delivers messages so that a menu already open has
    // caught up on return.
    void setGrid (int division, flat::NoteType noteType)
    {
        context.updateGridSettings ([=] (flat::GridSettingsT& s) {
            s.division = division;
            s.noteType = noteType;
        });
        deliverPostedMessages();
    }

    // Returns every ticked text in button order, so comparing with a single text also proves that
    // nothing else in the group is ticked.
    static juce::StringArray ticked (const juce::OwnedArray<CheckButton>& buttons)
    {
        juce::StringArray texts;

        for (auto* b : buttons)
            if (b->getToggleState())
                texts.add (b->getButtonText());

        return texts;
    }

    juce::StringArray tickedDivisions() const { return ticked (menu->getDivisionButtons()); }
    juce::StringArray tickedNoteTypes() const { return ticked (menu->getNoteTypeButtons()); }

    // triggerClick only posts the click, so nothing has changed until messages are delivered.
    void click (CheckButton& button)
    {
        button.triggerClick();
        deliverPostedMessages (2);
    }

    CheckButton& divisionButton (const juce::String& text) const
    {
        for (auto* b : menu->getDivisionButtons())
            if (b->getButtonText() == text)
                return *b;

        throw std::runtime_error ("no such division");
    }

    std::unique_ptr<DivisionMenu> menu;
};
} // namespace

TEST_F (DivisionMenuTest, OpensWithTheStoredSettingsTickedOneInEachGroup)
{
    setGrid (8, flat::NoteType::Dotted);
    menu = std::make_unique<DivisionMenu> (context);

    EXPECT_EQ (tickedDivisions(), juce::StringArray ("1/8"));
    EXPECT_EQ (tickedNoteTypes(), juce::StringArray ("Dotted"));

    juce::StringArray all;
    for (auto* b : menu->getDivisionButtons())
        all.add (b->getButtonText());
    EXPECT_EQ (all.joinIntoString (" "), "1 bar 1/2 1/4 1/8 1/16 1/32 1/64");

    // A division outside the list ticks none.
    setGrid (3, flat::NoteType::Normal);
    // The menu was open before this change, so the ticks must have followed the context without a
    // click.
    EXPECT_TRUE (tickedDivisions().isEmpty());
    EXPECT_EQ (tickedNoteTypes(), juce::StringArray ("Normal"));
}

TEST_F (DivisionMenuTest, ClicksChangeOneSettingAndTickedEntriesApplyAgain)
{
    setGrid (8, flat::NoteType::Dotted);
    menu = std::make_unique<DivisionMenu> (context);
    int reports = 0;
    // Counts reports rather than changes, so that setting the same value again can be seen.
    struct Counter : PluginContext::Subscriber
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void onGridSettingsUpdated (const flat::GridSettingsT&) override { ++count; }
    } counter (reports);
    counter.subscribe (context);
    // Drops whatever subscribing itself may have reported.
    reports = 0;

    // Index 2 is Triplet. The division must keep its 8, as a click in one group leaves the other
    // alone.
    click (*menu->getNoteTypeButtons()[2]);
    EXPECT_EQ (context.getGridSettings().division, 8);
    EXPECT_EQ (context.getGridSettings().noteType, flat::NoteType::Triplet);
    EXPECT_EQ (tickedNoteTypes(), juce::StringArray ("Triplet"));
    EXPECT_EQ (tickedDivisions(), juce::StringArray ("1/8"));

    click (divisionButton ("1 bar"));
    EXPECT_EQ (context.getGridSettings().division, 1);
    EXPECT_EQ (context.getGridSettings().noteType, flat::NoteType::Triplet);
    EXPECT_EQ (tickedDivisions(), juce::StringArray ("1 bar"));

    // The ticked entry stays ticked and sets its division once more.
    reports = 0;
    click (divisionButton ("1 bar"));
    EXPECT_EQ (context.getGridSettings().division, 1);
    EXPECT_EQ (tickedDivisions(), juce::StringArray ("1 bar"));
    // The division was already 1, yet the click must report exactly once: choosing the ticked
    // entry applies it again instead of being ignored or unticking it.
    EXPECT_EQ (reports, 1);
}
