/*
 * Tests the column of parameter tiles from three sides: which tiles a channel layout shows and how
 * they stack, how mouse and typed input move the parameters, and what a host gets to see of it.
 * The fixture tests run on a TestContext, while the host tests use a whole plugin with a
 * HostRecorder listening to its processor. Layout and parameter changes can come from other
 * threads and reach the components through the message loop, so most checks follow a pump or a
 * delivery. The file-local helpers find tiles by name, so the tests depend little on tile indexes.
 */
#include <gui/components/header/MainHeaderView.h>
#include <gui/components/parameters/DualParameterTile.h>
#include <gui/components/parameters/MainParametersSection.h>
#include <gui/components/parameters/SingleParameterTile.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <support/TestContext.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace testing_support;
using T = flat::ParameterType;
using Set = juce::AudioChannelSet;

namespace
{
// A single tile is named by the ID of its parameter. The dual tile has two parameters and gets the
// fixed name "HiLow", which the lookups and expected lists here use; another kind of tile shows up
// as "?".
juce::String tileName (ParameterTileBase& tile)
{
    if (auto* single = dynamic_cast<SingleParameterTile*> (&tile))
        return getParameterId (single->getType());

    return dynamic_cast<DualParameterTile*> (&tile) != nullptr ? "HiLow" : "?";
}

// Keeps the section's own tile order, so comparing the result with an expected list checks the
// order as well as the visibility.
juce::StringArray visibleTiles (const MainParametersSection& section)
{
    juce::StringArray names;

    for (auto* tile : section.getTiles())
        if (tile->isVisible())
            names.add (tileName (*tile));

    return names;
}

// Searches hidden tiles as well. An unknown name throws runtime_error and a tile of another type
// makes the reference cast throw bad_cast, so a wrong lookup fails the test and never yields a
// null tile.
template <typename Tile>
Tile& tileOf (const MainParametersSection& section, const juce::String& name)
{
    for (auto* tile : section.getTiles())
        if (tileName (*tile) == name)
            return dynamic_cast<Tile&> (*tile);

    throw std::runtime_error ("no tile " + name.toStdString());
}

/** Types into an editable label as a user does: opens its editor, types, and commits. */
void typeInto (juce::Label& label, const juce::String& text)
{
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    // A failed ASSERT leaves this helper only; the calling test is marked as failed but runs on.
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    // False means that the editor's contents are kept, not discarded, which is what commits the
    // text.
    label.hideEditor (false);
}

class MainParametersSectionTest : public ::testing::Test
{
protected:
    DefaultLookAndFeelScope scope;
    TestContext context;
};
} // namespace

TEST_F (MainParametersSectionTest, ShowsTheTilesOfTheRunningLayoutAndIsAsHighAsThey)
{
    MainParametersSection section (context);
    section.setSize (167, 300);

    struct Case
    {
        Set input, output;
        juce::StringArray tiles;
    };

    // The list ends with the stereo layout it began with, so the section also has to shrink from
    // eight tiles back to four and hide the ones it had added.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), { "Volume", "Pan", "HiLow", "Pitch" } },
        { Set::mono(), Set::mono(), { "Volume", "HiLow", "Pitch" } },
        { Set::create5point1(), Set::create5point1(), { "Volume", "HiLow", "Pitch" } },
        { Set::stereo(), Set::create5point1(), { "Volume", "Center", "LFE", "Pan", "FrontRear", "HiLow", "Pitch" } },
        { Set::stereo(), Set::create7point1point4(), { "Volume", "Center", "LFE", "Pan", "FrontRear", "TopBottom", "HiLow", "Pitch" } },
        { Set::stereo(), Set::stereo(), { "Volume", "Pan", "HiLow", "Pitch" } },
    };

    for (const auto& c : cases)
    {
        const auto what = c.input.getDescription() + " -> " + c.output.getDescription();
        context.prepare (c.input, c.output);

        EXPECT_EQ (visibleTiles (section), c.tiles) << what;
        // Each visible tile takes 150, so stereo asks for 4 * 150 = 600 and 7.1.4 for 8 * 150 =
        // 1200. The height of 300 set above has to give way to that, while the width stays.
        EXPECT_EQ (section.getRequestedHeight(), c.tiles.size() * 150) << what;
        EXPECT_EQ (section.getHeight(), c.tiles.size() * 150) << what;
        EXPECT_EQ (section.getWidth(), 167) << what;

        int y = 0;

        for (auto* tile : section.getTiles())
        {
            // Hidden tiles take no room: y moves on for visible ones alone, so the stack has no
            // gaps.
            if (! tile->isVisible())
                continue;

            EXPECT_EQ (tile->getBounds(), juce::Rectangle<int> (6, y, 161, 150)) << what << ": " << tileName (*tile);
            y += 150;
        }
    }
}

TEST_F (MainParametersSectionTest, ALayoutNotifiedOnAHostThreadIsAppliedOnTheMessageThread)
{
    context.prepare (Set::stereo(), Set::stereo());
    MainParametersSection section (context);
    section.setSize (167, 600);

    // Remembers whether a move, resize or visibility change was ever reported off the message
    // thread. The flag is never reset, and it is atomic because the callbacks run on whichever
    // thread makes the change.
    struct ThreadWatch : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool) override { check(); }
        void componentVisibilityChanged (juce::Component&) override { check(); }
        void check() { offMessageThread = offMessageThread || ! juce::MessageManager::existsAndIsCurrentThread(); }
        std::atomic<bool> offMessageThread { false };
    } watch;

    section.addComponentListener (&watch);

    // Hidden tiles are watched too, since the new layout is going to show some of them.
    for (auto* tile : section.getTiles())
        tile->addComponentListener (&watch);

    // As a host's prepare does: the model changes on the host's thread, and a notification
    // reaches the section there too.
    std::thread host ([&] {
        context.getPluginChannelConfiguration().setPluginChannelConfiguration ({ Set::stereo(), Set::create5point1() });
        section.onRunningChannelConfigurationUpdated ({ Set::stereo(), Set::create5point1() });
    });
    host.join();

    // Four stereo tiles make 600. The model already holds 5.1 here, but no message has been
    // delivered since, so the old height must still stand.
    EXPECT_EQ (section.getHeight(), 600) << "nothing changed on the host's thread";
    // Seven tiles for 5.1 make 7 * 150 = 1050.
    ASSERT_TRUE (pumpMessagesUntil ([&section] { return section.getHeight() == 1050; }));
    EXPECT_EQ (visibleTiles (section).size(), 7);

    // A late delivery applies what runs by then, not the layout it was sent with.
    std::thread late ([&section] { section.onRunningChannelConfigurationUpdated ({ Set::stereo(), Set::create7point1point4() }); });
    late.join();
    deliverPostedMessages();
    // The notice named 7.1.4, which would make eight tiles and 1200, but the model still holds
    // 5.1.
    EXPECT_EQ (section.getHeight(), 1050);

    EXPECT_FALSE (watch.offMessageThread.load());

    // The watch is declared after the section and so is destroyed before it; it has to be taken
    // off first, or the components would keep a dangling listener.
    for (auto* tile : section.getTiles())
        tile->removeComponentListener (&watch);

    section.removeComponentListener (&watch);
}

TEST_F (MainParametersSectionTest, TilesShareStripsAndTooltipsByFamilyAndTheFilterTileRunsItsInnerStripBackwards)
{
    context.prepare (Set::stereo(), Set::create7point1point4());
    MainParametersSection section (context);

    // Each family is compared with its first tile, so the strip and both tooltips have to agree
    // across all three.
    for (const auto& family : { juce::StringArray { "Volume", "Center", "LFE" }, juce::StringArray { "Pan", "FrontRear", "TopBottom" } })
    {
        auto& first = tileOf<SingleParameterTile> (section, family[0]);

        for (const auto& name : family)
        {
            auto& tile = tileOf<SingleParameterTile> (section, name);
            EXPECT_TRUE (tile.getKnob().getFilmStrip() == first.getKnob().getFilmStrip()) << name;
            EXPECT_EQ (tile.getKnob().getTooltip(), first.getKnob().getTooltip()) << name;
            EXPECT_EQ (tile.getValueLabel().getTooltip(), first.getValueLabel().getTooltip()) << name;
        }
    }

    EXPECT_EQ (tileOf<SingleParameterTile> (section, "Volume").getValueLabel().getTooltip(),
               "Global volume display:\tdisplays the global volume setting and lets you type in the exact amount.");

    auto& filter = tileOf<DualParameterTile> (section, "HiLow");
    auto& inner = filter.getKnob().getInnerSlider();
    EXPECT_TRUE (inner.isInverted());
    EXPECT_FALSE (filter.getKnob().getOuterSlider().isInverted());

    // The inverted strip counts down as the value rises: 20 shows frame 128 and 20000 shows frame
    // 0.
    context.setParameterValue (T::LowPass, 20.0f);
    deliverPostedMessages();
    EXPECT_EQ (inner.getFrameIndex(), 128);
    context.setParameterValue (T::LowPass, 20000.0f);
    deliverPostedMessages();
    EXPECT_EQ (inner.getFrameIndex(), 0);
}

TEST_F (MainParametersSectionTest, TheFilterKnobMovesLowPassInsideAndHiPassOnTheRingEachWithItsOwnValue)
{
    context.prepare (Set::stereo(), Set::stereo());
    MainParametersSection section (context);
    section.setSize (167, 600);
    auto& filter = tileOf<DualParameterTile> (section, "HiLow");
    auto& lowPass = context.getParameter (T::LowPass);
    auto& hiPass = context.getParameter (T::HiPass);
    // Starting both away from the ends leaves room for a drag to change either one.
    context.setParameterValue (T::LowPass, 1000.0f);
    context.setParameterValue (T::HiPass, 1000.0f);
    deliverPostedMessages();

    struct Case
    {
        juce::Point<float> press;
        MainParameter& moved;
        MainParameter& still;
        juce::Label& movedLabel;
    };

    // The two presses differ only in height: (45, 45) lands on the inner knob and (45, 6) on the
    // ring near the top. Each case names the parameter that must move, the one that must stay, and
    // the label that must follow.
    for (const auto& c : { Case { { 45.0f, 45.0f }, lowPass, hiPass, filter.getInnerValueLabel() },
                           Case { { 45.0f, 6.0f }, hiPass, lowPass, filter.getOuterValueLabel() } })
    {
        const auto movedBefore = c.moved.getValue();
        const auto stillBefore = c.still.getValue();

        HeadlessMouse mouse (filter.getKnob());
        mouse.press (c.press);
        mouse.drag (c.press + juce::Point<float> (0.0f, -30.0f));
        mouse.drag ({ 200.0f, -100.0f }); // far outside the inner circle: the gesture stays where it began
        mouse.release ({ 200.0f, -100.0f });
        deliverPostedMessages();

        EXPECT_NE (c.moved.getValue(), movedBefore) << c.moved.getName (100);
        // Compared exactly: the other half of the knob must not shift by even a rounding error.
        EXPECT_EQ (c.still.getValue(), stillBefore) << c.still.getName (100);
        EXPECT_EQ (c.movedLabel.getText(), c.moved.getCurrentValueAsText()) << c.moved.getName (100);
    }

    EXPECT_EQ (filter.getOuterValueLabel().getX(), 26);
    EXPECT_EQ (filter.getInnerValueLabel().getX(), 82);
}

TEST_F (MainParametersSectionTest, TypedValuesMoveKnobAndParameterAndNeverLeaveTheRange)
{
    context.prepare (Set::stereo(), Set::stereo());
    MainParametersSection section (context);
    section.setSize (167, 600);
    auto& tile = tileOf<SingleParameterTile> (section, "Volume");
    auto& volume = context.getParameter (T::Volume);
    EXPECT_EQ (tile.getValueLabel().getBounds(), juce::Rectangle<int> (45, 107, 66, 22));

    struct Case
    {
        const char* typed;
        float expected;
    };

    // The cases build on each other: "abc", "nan" and "-inf" are refused and keep the -6.5 typed
    // before them. Finite numbers outside the range are limited instead, 100 to 24 and -1e9 to
    // -100.
    for (const auto& c : { Case { "-6", -6.0f },
                           Case { "-6.5 dB", -6.5f },
                           Case { "abc", -6.5f },
                           Case { "nan", -6.5f },
                           Case { "-inf", -6.5f },
                           Case { "100", 24.0f },
                           Case { "-1e9", -100.0f },
                           Case { "3", 3.0f } })
    {
        typeInto (tile.getValueLabel(), c.typed);
        deliverPostedMessages();
        EXPECT_TRUE (std::isfinite (volume.getRealValue())) << c.typed;
        EXPECT_NEAR (volume.getRealValue(), c.expected, 0.005f) << c.typed;
        EXPECT_NEAR (tile.getKnob().getValue(), c.expected, 0.005) << c.typed;
        // The label has to show the parameter's own text again, so refused or limited input
        // doesn't stay on screen.
        EXPECT_EQ (tile.getValueLabel().getText(), volume.getCurrentValueAsText()) << c.typed;
    }

    // The host moves the knob and the value too, from its own thread.
    std::thread host ([this] { context.setParameterValue (T::Volume, -12.0f); });
    host.join();
    // Compares within a tolerance, since the value need not come back from the parameter as
    // exactly -12.
    ASSERT_TRUE (pumpMessagesUntil ([&tile] { return std::abs (tile.getKnob().getValue() + 12.0) < 0.005; }));
    EXPECT_EQ (tile.getValueLabel().getText(), volume.getCurrentValueAsText());
}

//==============================================================================
namespace
{
/** Records the host's view of one parameter: gestures and values, in order. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Takes the index of the parameter to follow; the host tests look it up from the parameter
    // itself.
    explicit HostRecorder (int indexIn) : index (indexIn) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { record (i, "value"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { record (i, "begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { record (i, "end"); }

    // Events of other parameters go to a separate list, without their index, so a test can demand
    // that a control touched nothing but its own.
    void record (int i, const char* what)
    {
        if (i == index)
            events.add (what);
        else
            others.add (what);
    }

    /** Runs of "value" collapsed into one. */
    juce::StringArray shape() const
    {
        juce::StringArray s;

        // For example, begin, value, value, value, end becomes begin, value, end. Only
        // neighbouring values are merged, so a second gesture would still show as another begin
        // and end.
        for (const auto& e : events)
            if (e != "value" || s.isEmpty() || s[s.size() - 1] != "value")
                s.add (e);

        return s;
    }

    const int index;
    juce::StringArray events, others;
};
} // namespace

TEST (MainParametersSectionHostTest, KnobDragsAndTypedValuesReachTheHostAsGestures)
{
    DefaultLookAndFeelScope scope;
    PluginUnderTest plugin;
    auto& processor = plugin.getProcessor();
    MainParametersSection section (plugin.getContext());
    section.setSize (167, 600);
    auto& tile = tileOf<SingleParameterTile> (section, "Volume");

    auto* volume = findParameterOfType (plugin.getContext().getParameters(), T::Volume);
    ASSERT_NE (volume, nullptr);
    HostRecorder host (volume->getParameterIndex());
    processor.addListener (&host);

    HeadlessMouse mouse (tile.getKnob());
    mouse.press ({ 45.0f, 45.0f });
    mouse.drag ({ 45.0f, 30.0f });
    mouse.drag ({ 45.0f, 10.0f });
    mouse.release ({ 45.0f, 10.0f });
    deliverPostedMessages();

    EXPECT_EQ (host.shape(), (juce::StringArray { "begin", "value", "end" }));
    // One begin, at least two values and one end make four; shape() alone would hide a drag that
    // sent just one value.
    EXPECT_GE (host.events.size(), 4) << "several values within the gesture";
    EXPECT_GT (volume->getValue(), volume->getDefaultValue());

    // Clears the followed events but not the others, so the check for strays below covers both the
    // drag and the typing.
    host.events.clear();
    typeInto (tile.getValueLabel(), "-20");
    deliverPostedMessages();
    // Compares the raw events, not the shape: a typed text has to send exactly one value.
    EXPECT_EQ (host.events, (juce::StringArray { "begin", "value", "end" }));
    EXPECT_TRUE (host.others.isEmpty()) << host.others.joinIntoString (", ");

    // The recorder is destroyed before the plugin, so the processor must let go of it first.
    processor.removeListener (&host);
}

TEST (MainParametersSectionHostTest, EveryControlReachesTheHostAsOneGestureOnItsOwnParameter)
{
    DefaultLookAndFeelScope scope;
    PluginUnderTest plugin;
    auto& processor = plugin.getProcessor();
    auto& context = plugin.getContext();
    MainHeaderView header (context);
    header.setSize (900, 70);
    MainParametersSection section (context);
    section.setSize (167, 600);
    auto& filter = tileOf<DualParameterTile> (section, "HiLow");
    auto& dryWet = header.getDryWetSection().getKnob();

    // Up raises, down lowers: the low-pass starts at its top, so its knob goes down.
    const auto drag = [] (juce::Component& target, juce::Point<float> from, float distance = -30.0f) {
        HeadlessMouse mouse (target);
        mouse.press (from);
        // Going halfway first gives the gesture more than one move: with the default distance it
        // passes -15 and ends at -30.
        mouse.drag (from + juce::Point<float> (0.0f, distance / 2.0f));
        mouse.drag (from + juce::Point<float> (0.0f, distance));
        mouse.release (from + juce::Point<float> (0.0f, distance));
    };

    struct Case
    {
        const char* what;
        T type;
        std::function<void()> act;
    };

    // The cases run in order on the same plugin and see the values that earlier ones left. Each
    // therefore has to end on a value different from the one it finds, as with the low-pass, which
    // is first dragged down and then typed as 500.
    const Case cases[] {
        { "dry/wet knob drag", T::DryWet, [&] { drag (dryWet, dryWet.getLocalBounds().getCentre().toFloat()); } },
        { "dry/wet typed", T::DryWet, [&] {
             auto* box = findComponent<juce::Label> (dryWet);
             ASSERT_NE (box, nullptr);
             box->setText ("20%", juce::sendNotificationSync);
         } },
        { "filter inner drag", T::LowPass, [&] { drag (filter.getKnob(), { 45.0f, 45.0f }, 30.0f); } },
        { "filter ring drag", T::HiPass, [&] { drag (filter.getKnob(), { 45.0f, 6.0f }); } },
        { "low-pass typed", T::LowPass, [&] { typeInto (filter.getInnerValueLabel(), "500"); } },
        { "high-pass typed", T::HiPass, [&] { typeInto (filter.getOuterValueLabel(), "300"); } },
        { "Pitch button", T::PitchEnabled, [&] { findComponentNamed<juce::DrawableButton> (header, "Pitch")->triggerClick(); } },
        { "Volume button", T::VolumeEnabled, [&] { findComponentNamed<juce::DrawableButton> (header, "Volume")->triggerClick(); } },
    };

    for (const auto& c : cases)
    {
        auto* parameter = findParameterOfType (context.getParameters(), c.type);
        ASSERT_NE (parameter, nullptr) << c.what;
        const auto before = parameter->getValue();

        // A fresh recorder for each case, listening just while the control acts, keeps the events
        // of one case out of the next.
        HostRecorder host (parameter->getParameterIndex());
        processor.addListener (&host);
        c.act();
        // Has to come before the listener is removed: triggerClick() only posts the click, so the
        // button's gesture happens during this delivery.
        deliverPostedMessages();
        processor.removeListener (&host);

        EXPECT_EQ (host.shape(), (juce::StringArray { "begin", "value", "end" })) << c.what << ": " << host.events.joinIntoString (", ");
        EXPECT_TRUE (host.others.isEmpty()) << c.what << ": " << host.others.joinIntoString (", ");
        EXPECT_NE (parameter->getValue(), before) << c.what;
    }
}
