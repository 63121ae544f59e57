/*
 * Drives a MenuView that stands alone, without an editor or a window, and checks both directions
 * between its controls and the context. A test either changes the context and reads the control,
 * or works the control and reads the context. Changes travel as posted messages, so most steps
 * deliver those before they look at the result. Input is given by calling callbacks or triggering
 * clicks, since there is no window to send it through.
 */
#include "SettingsTestSupport.h"

#include <gui/components/widgets/CheckBoxWithLabel.h>
#include <gui/components/widgets/MenuTextEditor.h>
#include <gui/components/widgets/TextButton.h>
#include <juce/gui/IconButton.h>
#include <support/CapturedLog.h>

#include <cmath>

using namespace testing_support;

namespace
{
class MenuViewTest : public SettingsTest
{
protected:
    juce::TextEditor& tempo() { return findComponentNamed<MenuTextEditor> (menu, "Tempo")->editor; }
    kdsp::IconButton& checkBox (const juce::String& name) { return findComponentNamed<CheckBoxWithLabel> (menu, name)->button; }
    juce::Label& subdivision() { return findComponentNamed<MenuLabel> (menu, "Subdivision value")->label; }

    // Replaces the text without a change notification and calls the Return handler directly, as no
    // window gives the field keyboard focus. Delivering messages afterwards lets the context's
    // report reach the field, which may rewrite the text.
    void enterTempo (const juce::String& text)
    {
        tempo().setText (text, false);
        tempo().onReturnKey();
        deliverPostedMessages();
    }

    // Built after the base class has prepared the context and destroyed before it, so the menu can
    // hold on to the context for its whole life.
    MenuView menu { context };
};
} // namespace

TEST_F (MenuViewTest, TempoFieldAppliesWhatIsTypedAndShowsWhatTheContextReports)
{
    // The field takes input only without host sync, so this comes before any typing.
    context.setHostSyncEnabled (false);
    deliverPostedMessages();
    ASSERT_TRUE (tempo().isEnabled());
    ASSERT_TRUE (std::isinf (juce::String ("1e39").getFloatValue())) << "a number too large for a float reads as infinite";

    struct Row
    {
        const char* typed;
        // The value goes through a float on its way to the context, so 99.96 is stored as the
        // nearest float widened to double, while the field rounds it to one decimal, "100.0".
        double bpm;
        const char* shown;
    };

    // Any finite, non-negative number goes through unchecked; anything else becomes 0.
    for (const auto& row : { Row { "128.5", 128.5, "128.5" },
                             Row { "99.96", static_cast<double> (99.96f), "100.0" },
                             Row { "abc", 0.0, "0.0" },
                             Row { "-20", 0.0, "0.0" },
                             Row { "1e39", 0.0, "0.0" },
                             Row { "-0", 0.0, "0.0" },
                             Row { "300 bpm", 300.0, "300.0" } })
    {
        SCOPED_TRACE (row.typed);
        // Makes every row a real change of tempo. If the stored value were already the row's, no
        // report would come and the field would keep the typed text.
        context.setBpm (120.0, false);
        deliverPostedMessages();

        enterTempo (row.typed);
        EXPECT_EQ (context.getManualBpm(), row.bpm);
        // Negative zero compares equal to 0.0, so the check above cannot tell them apart; the "-0"
        // row needs the sign bit.
        EXPECT_FALSE (std::signbit (context.getManualBpm()));
        EXPECT_EQ (tempo().getText(), row.shown);
    }

    // A negative tempo while 0 is already stored brings no report, and still reads "0.0".
    enterTempo ("-20");
    EXPECT_EQ (context.getManualBpm(), 0.0);
    EXPECT_EQ (tempo().getText(), "0.0");

    // The stored tempo typed again brings no report: the field keeps the text as typed.
    enterTempo ("0");
    EXPECT_EQ (context.getManualBpm(), 0.0);
    EXPECT_EQ (tempo().getText(), "0");
}

TEST_F (MenuViewTest, HostSyncShowsTheHostTempoReadOnlyAndSwitchingItOffShowsTheManualTempo)
{
    // The flag marks this as the host's tempo. It is kept apart from the manual one, which is why
    // 120.0 appears once sync goes off and 133.0 returns when it comes back on.
    context.setBpm (133.0, true);
    deliverPostedMessages();
    EXPECT_EQ (tempo().getText(), "133.0");
    EXPECT_TRUE (tempo().isReadOnly());
    EXPECT_FALSE (tempo().isEnabled());
    EXPECT_TRUE (checkBox ("Sync to host").getToggleState());

    checkBox ("Sync to host").triggerClick();
    // triggerClick only posts the click, so it runs during delivery, and the messages it causes in
    // turn have to be delivered as well.
    deliverPostedMessages (2);
    EXPECT_FALSE (context.isHostSyncEnabled());
    EXPECT_EQ (tempo().getText(), "120.0");
    EXPECT_FALSE (tempo().isReadOnly());
    EXPECT_TRUE (tempo().isEnabled());

    context.setHostSyncEnabled (true);
    deliverPostedMessages();
    EXPECT_TRUE (checkBox ("Sync to host").getToggleState());
    EXPECT_EQ (tempo().getText(), "133.0");
}

TEST_F (MenuViewTest, SubdivisionValueNamesTheDivisionAndNoteType)
{
    struct Row
    {
        int division;
        flat::NoteType noteType;
        const char* text;
    };

    // The text is "1/" and the division, followed by "t" for a triplet, "." for a dotted note and
    // nothing for a normal one.
    for (const auto& row : { Row { 32, flat::NoteType::Triplet, "1/32t" },
                             Row { 8, flat::NoteType::Dotted, "1/8." },
                             Row { 1, flat::NoteType::Normal, "1/1" },
                             Row { 64, flat::NoteType::Normal, "1/64" } })
    {
        context.updateGridSettings ([&row] (flat::GridSettingsT& s) {
            s.division = row.division;
            s.noteType = row.noteType;
        });
        deliverPostedMessages();
        EXPECT_EQ (subdivision().getText(), row.text);
    }
}

TEST_F (MenuViewTest, SnapAndTooltipsFollowTheirSettingsBothWays)
{
    auto& snap = checkBox ("Snap to grid");
    auto& tooltips = checkBox ("Tooltips");

    context.getViewSettings().snapToGrid = true;
    // Read without delivering messages: the check box has to share the setting's value, not wait
    // to be told of it.
    EXPECT_TRUE (snap.getToggleState());
    snap.triggerClick();
    deliverPostedMessages();
    EXPECT_FALSE ((bool) context.getViewSettings().snapToGrid.getValue());

    // Expects tooltips to start switched off, since one click must enable them.
    tooltips.triggerClick();
    deliverPostedMessages (2);
    EXPECT_TRUE (context.isTooltipsEnabled());
    context.setTooltipsEnabled (false);
    deliverPostedMessages();
    EXPECT_FALSE (tooltips.getToggleState());
}

TEST_F (MenuViewTest, AboutOpensTheConfiguredSiteAndLogsWhenNoBrowserStarts)
{
    auto& about = *findComponentNamed<kdsp::IconButton> (menu, "About link");
    const auto site = MenuView::getAboutUrl();
    ASSERT_TRUE (site.isWellFormed());
    EXPECT_EQ (about.getTooltip(), "Link to " + site.getDomain());

    CapturedLog log;
    juce::StringArray opened;
    bool launches = true;
    // Takes the place of the real launcher, so no browser opens. It captures launches by
    // reference, which lets the second click below meet a failure.
    menu.urlLauncher = [&] (const juce::URL& url) {
        opened.add (url.toString (true));
        return launches;
    };

    about.triggerClick();
    deliverPostedMessages();
    launches = false;
    about.triggerClick();
    deliverPostedMessages();

    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], site.toString (true));
    EXPECT_EQ (opened[1], site.toString (true));
    // One message for two clicks: the successful launch must log nothing.
    EXPECT_EQ (log.countMessages ("Failed to open URL in default browser."), 1);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Failed to open URL in default browser."));
}

TEST_F (MenuViewTest, VersionFieldShowsThisBuildsVersionAndBuildNumber)
{
    auto& version = *findComponentNamed<juce::TextEditor> (menu, "Version");
    // Spelled out rather than taken from getVersionText(), so this line has to change along with
    // the version or build number.
    EXPECT_EQ (version.getText(), "v2.5.3 | build 386");
    EXPECT_TRUE (version.isReadOnly());
    EXPECT_EQ (version.getCaretPosition(), 0);
}
