/*
 * Checks that PluginContext stores tempo, signature, grid, timeline, host sync and tooltip
 * settings and tells its subscribers about them in the right order and number. Recorder writes
 * each notification as one line of text, and the tests compare those lines. Subscribing replays
 * the full state at once, whereas the setters post their notifications, so a test changes
 * something, calls deliver() and then take(). The remaining tests cover a context or subscriber
 * that is destroyed with messages pending, and a second thread that writes while the message
 * thread reads.
 */
#include <model/PluginContext.h>

#include <support/TestContext.h>
#include <support/TestHelpers.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using testing_support::TestContext;

namespace
{
/** Writes every notification as one line, e.g. "bpm 100 host" or "timeline 4 10 0 0". */
class Recorder : public PluginContext::Subscriber
{
public:
    // fmt prints a double in its shortest form, so 120.0 appears as "120" in the expected lines.
    void onBpmUpdated (double bpm, bool isHostBpm) override { add (fmt::format ("bpm {} {}", bpm, isHostBpm ? "host" : "manual")); }
    void onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature& ts) override { add (fmt::format ("signature {}/{}", ts.numerator, ts.denominator)); }
    // The note type is written as its number; a dotted grid shows up as a trailing 1.
    void onGridSettingsUpdated (const flat::GridSettingsT& g) override { add (fmt::format ("grid {} {}", g.division, static_cast<int> (g.noteType))); }
    void onTimelineSettingsUpdated (const flat::TimelineSettingsT& t) override { add (fmt::format ("timeline {} {} {} {}", t.numBars, t.zoom, t.scrollX, t.scrollY)); }
    void onHostSyncEnabledUpdated (bool enabled) override { add (fmt::format ("sync {}", enabled)); }
    void onTooltipsEnabledUpdated (bool enabled) override { add (fmt::format ("tooltips {}", enabled)); }

    void add (std::string line)
    {
        // The line is stored before the hook runs, so a hook sees the event that triggered it. It
        // runs inside the notification, which lets a test act in the middle of a delivery.
        events.push_back (std::move (line));
        if (afterEvent)
            afterEvent();
    }

    std::vector<std::string> take() { return std::exchange (events, {}); }

    std::vector<std::string> events;
    // Empty unless a test sets it, hence the check in add(): calling an empty std::function
    // throws.
    std::function<void()> afterEvent;
};

using Lines = std::vector<std::string>;

/** Delivers every message posted so far and those they post in turn. */
void deliver()
{
    // A failed ASSERT returns from this helper only. The failure is recorded, but the calling test
    // goes on with its own checks.
    ASSERT_TRUE (testing_support::deliverPostedMessages (2));
}

class PluginContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        recorder.subscribe (context);
        // Drops the six lines replayed on subscribing, so each test starts from an empty list.
        recorder.take();
    }

    TestContext context;
    // Declared after the context and so destroyed before it: the subscriber goes away while the
    // context still exists.
    Recorder recorder;
};
} // namespace

TEST_F (PluginContextTest, SubscribingReplaysTheDefaultsInOrder)
{
    Recorder fresh;
    fresh.subscribe (context);
    // Host sync is on by default, so the active tempo is the host's, which is 0 until a host sets
    // one. The manual tempo of 120 is kept beside it and is not announced.
    EXPECT_EQ (fresh.take(), (Lines { "bpm 0 host", "signature 4/4", "grid 4 0", "timeline 4 1 0 0", "sync true", "tooltips false" }));

    // The replay came directly from subscribe, and pumping shows that it is not posted a second
    // time.
    deliver();
    EXPECT_TRUE (fresh.events.empty());
    EXPECT_EQ (context.getManualBpm(), 120.0);
}

TEST_F (PluginContextTest, SubscribingTwiceKeepsOneEntryAndReplaysTwice)
{
    recorder.subscribe (context);
    // All six values arrive again, although the recorder was already on the list.
    EXPECT_EQ (recorder.take().size(), 6u);

    context.setTooltipsEnabled (true);
    deliver();
    // A second list entry would show up here as the same line twice.
    EXPECT_EQ (recorder.take(), (Lines { "tooltips true" }));
}

TEST_F (PluginContextTest, ManualTempoOfTheDefaultIsNoChange)
{
    // Makes the manual tempo the active one, so that silence below can only mean the value was
    // equal and not that its source was inactive.
    context.setHostSyncEnabled (false);
    deliver();
    recorder.take();

    context.setBpm (120.0, false);
    deliver();
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (PluginContextTest, HostTempoStoredSilentlyIsAnnouncedWithHostSyncInOneDelivery)
{
    context.setHostSyncEnabled (false);
    deliver();
    // Switching the source also changes the active tempo, so the tempo is announced along with the
    // switch, now 120 from the manual side.
    EXPECT_EQ (recorder.take(), (Lines { "sync false", "bpm 120 manual" }));

    // The host's tempo is stored while the manual one is active, so nobody is told. The getter for
    // the host tempo shows it at once.
    context.setBpm (100.0, true);
    deliver();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (context.getHostBpm(), 100.0);

    // Anything posted from the first callback arrives after the delivery that carried it.
    bool markerPosted = false;
    recorder.afterEvent = [&] {
        // The hook runs for each recorded line, and the exchange lets only the first of them post
        // the marker. The marker goes straight into events and not through add(), so it does not
        // trigger the hook again.
        if (! std::exchange (markerPosted, true))
            juce::MessageManager::callAsync ([this] { recorder.events.push_back ("next delivery"); });
    };

    context.setHostSyncEnabled (true);
    deliver();
    // The marker comes last, after both the sync and the tempo line. It was posted during the
    // first round of deliver() and arrives in the second.
    EXPECT_EQ (recorder.take(), (Lines { "sync true", "bpm 100 host", "next delivery" }));
}

TEST_F (PluginContextTest, TempoIsComparedApproximately)
{
    struct Row
    {
        double stored;
        double next;
        bool announced;
    };

    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Moves a value up by the given number of representable steps, as the tolerance is too small
    // to write as a decimal literal.
    const auto up = [] (double v, int ulps) { while (ulps-- > 0) v = std::nextafter (v, std::numeric_limits<double>::infinity()); return v; };

    // Between 64 and 128 one step is 64 epsilon. At 120 the tolerance is 120 epsilon, so one step
    // stays below it and two steps, 128 epsilon, go over. At 1.0e6 one step is about 1.2e-10,
    // which an absolute epsilon would report as a change. Next to 0 a relative tolerance vanishes,
    // so the smallest normal double, about 2.2e-308, takes over.
    const Row rows[] {
        { 120.0, up (120.0, 1), false }, // 1 ulp is below epsilon × 120
        { 120.0, up (120.0, 2), true }, // 2 ulps are above it
        { 1.0e6, up (1.0e6, 1), false }, // relative, not absolute
        { 0.0, 1.0e-310, false }, // within the smallest normal
        { 0.0, 1.0e-300, true },
        { inf, inf, false }, // non-finite: only exact equality
        { 120.0, inf, true },
        { nan, nan, true }, // a NaN never matches
        { 120.0, nan, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (fmt::format ("{} -> {}", row.stored, row.next));
        // Each row needs a context of its own, since the comparison is with the tempo stored last.
        TestContext c;
        Recorder r;
        r.subscribe (c);
        // Stored as host tempo, which is the active source by default. Its own announcement is
        // delivered and dropped before the step under test.
        c.setBpm (row.stored, true);
        deliver();
        r.take();

        c.setBpm (row.next, true);
        deliver();
        EXPECT_EQ (r.events.size(), row.announced ? 1u : 0u);
    }
}

TEST_F (PluginContextTest, ExceptSkipsTheSubscriberThatMadeTheChange)
{
    Recorder other;
    other.subscribe (context);
    other.take();

    // The exception covers everything the change causes: the recorder misses the sync line and
    // also the tempo line that follows from it.
    context.setHostSyncEnabled (false, &recorder);
    context.setBpm (90.0, false, &recorder);
    context.setBpm (95.0, true, &other); // inactive source: nobody hears
    deliver();

    EXPECT_TRUE (recorder.events.empty());
    // The other subscriber gets all three lines, the last with the manual tempo that was set after
    // the switch. The host tempo of 95 leaves no line for either.
    EXPECT_EQ (other.take(), (Lines { "sync false", "bpm 120 manual", "bpm 90 manual" }));
}

TEST_F (PluginContextTest, TimelineSettingsAreLimitedAfterTheComparison)
{
    flat::TimelineSettingsT wide;
    wide.zoom = 20.0;

    context.setTimelineSettings (wide);
    deliver();
    // The zoom of 20 is cut to 10 before it is stored, and subscribers get the stored value and
    // not the one passed in.
    EXPECT_EQ (recorder.take(), (Lines { "timeline 4 10 0 0" }));
    EXPECT_EQ (context.getTimelineSettings().zoom, 10.0);

    // Compared with the stored (limited) record before limiting: stored and announced again.
    context.setTimelineSettings (wide);
    deliver();
    // 20 differs from the stored 10, so this counts as a change even though the result is again
    // 10. Callers that pass an out-of-range record repeatedly cause a notification each time.
    EXPECT_EQ (recorder.take(), (Lines { "timeline 4 10 0 0" }));

    // An in-range record equal to the stored one is no change.
    context.setTimelineSettings (context.getTimelineSettings());
    deliver();
    EXPECT_TRUE (recorder.events.empty());

    flat::TimelineSettingsT outOfRange;
    outOfRange.numBars = 0;
    outOfRange.zoom = 0.1;
    outOfRange.scrollX = -3.0;
    outOfRange.scrollY = -3.0;
    context.setTimelineSettings (outOfRange);
    outOfRange.numBars = 500;
    outOfRange.zoom = std::numeric_limits<double>::quiet_NaN();
    context.setTimelineSettings (outOfRange);
    deliver();
    // Both calls were made before the pump, yet each line carries its own record. Bars are held
    // between 1 and 100 and zoom starts at 0.3; scrollX stops at 0, while scrollY keeps -3. A NaN
    // zoom passes the limits unchanged, so nothing here turns it into a number.
    EXPECT_EQ (recorder.take(), (Lines { "timeline 1 0.3 0 -3", "timeline 100 nan 0 -3" }));
}

TEST_F (PluginContextTest, UpdateTimelineSettingsNotifiesAsAskedEvenWithoutAChange)
{
    const auto noChange = [] (flat::TimelineSettingsT&) {};

    context.updateTimelineSettings (noChange, kdsp::CallbackStrategy::Synchronous);
    // Already there without a pump: the synchronous strategy calls subscribers before the update
    // returns.
    EXPECT_EQ (recorder.take(), (Lines { "timeline 4 1 0 0" }));

    context.updateTimelineSettings (noChange, kdsp::CallbackStrategy::Asynchronous);
    // Nothing may arrive before the pump, which is what sets this strategy apart from the
    // synchronous one.
    EXPECT_TRUE (recorder.events.empty());
    deliver();
    EXPECT_EQ (recorder.take(), (Lines { "timeline 4 1 0 0" }));

    context.updateTimelineSettings (noChange, kdsp::CallbackStrategy::None);
    // Without an edit function there is nothing to apply, and even the synchronous strategy stays
    // silent.
    context.updateTimelineSettings (nullptr, kdsp::CallbackStrategy::Synchronous);
    deliver();
    EXPECT_TRUE (recorder.events.empty());

    // An edit may read the context it edits.
    context.updateTimelineSettings ([this] (flat::TimelineSettingsT& t) { t.numBars = context.getTimelineSettings().numBars * 50; },
                                    kdsp::CallbackStrategy::Synchronous);
    // The edit computes 4 * 50 = 200 bars, and the limit of 100 applies to edits just as it does
    // to whole records.
    EXPECT_EQ (recorder.take(), (Lines { "timeline 100 1 0 0" }));

    // A subscriber can edit through its own link to the context. It returns true when the edit was
    // passed on and false for an empty one, and the recorder hears of its own change like anybody
    // else.
    EXPECT_TRUE (recorder.updateTimelineSettings ([] (flat::TimelineSettingsT& t) { t.scrollX = 2.5; }));
    EXPECT_FALSE (recorder.updateTimelineSettings (nullptr));
    deliver();
    EXPECT_EQ (recorder.take(), (Lines { "timeline 100 1 2.5 0" }));
}

TEST_F (PluginContextTest, DivisionStepsStopAtTheEndsOfTheTable)
{
    struct Row
    {
        int division;
        bool increase;
        int expected; // 0: unchanged and nobody told
    };

    // 64 has no step up and 1 has none down. 3 is not in the table, so there is no neighbour to
    // move to and both directions leave it alone.
    const Row rows[] {
        { 32, true, 64 },
        { 1, true, 2 },
        { 64, true, 0 },
        { 3, true, 0 },
        { 64, false, 32 },
        { 2, false, 1 },
        { 1, false, 0 },
        { 3, false, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (fmt::format ("{} {}", row.division, row.increase ? "up" : "down"));
        // Writes the division directly, which accepts values outside the table such as 3. The
        // dotted note type is set so that the expected line, for example "grid 64 1", also shows
        // that a step keeps it.
        context.updateGridSettings ([&] (flat::GridSettingsT& g) {
            g.division = row.division;
            g.noteType = flat::NoteType::Dotted;
        });
        // The setup itself notifies, so its line has to be gone before the step is taken.
        deliver();
        recorder.take();

        row.increase ? context.increaseDivision() : context.decreaseDivision();
        deliver();

        if (row.expected == 0)
        {
            EXPECT_TRUE (recorder.events.empty());
            // Silence alone is not enough: the stored division must also be the one the row
            // started with.
            EXPECT_EQ (context.getGridSettings().division, row.division);
        }
        else
        {
            EXPECT_EQ (recorder.take(), (Lines { fmt::format ("grid {} 1", row.expected) }));
        }
    }
}

TEST_F (PluginContextTest, SignatureAndTooltipsNotifyOnlyOnChange)
{
    // These two calls repeat the defaults and must leave no line.
    context.setTimeSignature ({ 4, 4 });
    context.setTooltipsEnabled (false);
    context.setTimeSignature ({ 3, 4 });
    context.setTimeSignature ({ 3, 8 });
    context.setTooltipsEnabled (true);
    deliver();
    // 3/4 to 3/8 changes only the denominator and still counts. The two signatures are delivered
    // one after the other and are not merged into the last one.
    EXPECT_EQ (recorder.take(), (Lines { "signature 3/4", "signature 3/8", "tooltips true" }));
}

TEST_F (PluginContextTest, ASignatureWithoutAMeaningIsStoredAndDeliveredAsFourFour)
{
    for (auto [numerator, denominator] : { std::pair { 0, 4 }, { 4, 0 }, { -3, 4 }, { 3, -8 }, { 0, 0 } })
    {
        SCOPED_TRACE (fmt::format ("{}/{}", numerator, denominator));
        // Moves away from 4/4 first. Otherwise the fallback would equal the stored signature, and
        // there would be no line to check.
        context.setTimeSignature ({ 7, 8 });
        context.setTimeSignature ({ numerator, denominator });
        deliver();
        EXPECT_EQ (recorder.take(), (Lines { "signature 7/8", "signature 4/4" }));
        EXPECT_EQ (context.getTimeSignature().numerator, 4);
        EXPECT_EQ (context.getTimeSignature().denominator, 4);
    }

    // Already at 4/4, a signature without a meaning is no change.
    context.setTimeSignature ({ 0, 4 });
    deliver();
    EXPECT_TRUE (recorder.take().empty());
}

TEST (PluginContextLifetime, NothingArrivesAfterTheContextIsGone)
{
    // Held by pointer so that the context can be destroyed while the subscriber lives on.
    auto context = std::make_unique<TestContext>();
    Recorder recorder;
    recorder.subscribe (*context);
    recorder.take();

    // Leaves two notifications waiting in the message queue, one from a setter and one from an
    // asynchronous update.
    context->setTooltipsEnabled (true);
    context->updateTimelineSettings ([] (flat::TimelineSettingsT& t) { t.zoom = 2.0; }, kdsp::CallbackStrategy::Asynchronous);
    EXPECT_EQ (recorder.getPluginContext(), context.get());

    // The queue still holds both messages when the context goes away, and deliver() then runs
    // them. They must find that the context is gone and do nothing.
    context.reset();
    deliver();

    EXPECT_TRUE (recorder.events.empty());
    // The subscriber's link is cleared and not left dangling, so an update through it returns
    // false and the edit is not applied.
    EXPECT_EQ (recorder.getPluginContext(), nullptr);
    EXPECT_FALSE (recorder.updateTimelineSettings ([] (flat::TimelineSettingsT& t) { t.zoom = 3.0; }));
}

TEST (PluginContextLifetime, SubscriberGoneBeforeTheDeliveryIsNotCalled)
{
    TestContext context;
    Recorder stays;
    stays.subscribe (context);

    {
        // Destroyed at the end of this block with the tooltip message still queued, so the
        // delivery must skip it without touching the dead object.
        auto leaves = std::make_unique<Recorder>();
        leaves->subscribe (context);
        context.setTooltipsEnabled (true);
    }

    // Removes only the replay from subscribing; the tooltip line is still in the queue and comes
    // with the pump below.
    stays.take();
    deliver();
    EXPECT_EQ (stays.take(), (Lines { "tooltips true" }));
}

TEST (PluginContextThreads, HostThreadWritesWhileTheMessageThreadReads)
{
    TestContext context;
    Recorder recorder;
    recorder.subscribe (context);

    // Every record the writer stores has all four fields derived from one number, so a read
    // that mixes two stores shows.
    const auto recordFor = [] (int i) {
        // For i = 142 the common number is 42, giving 43 bars, zoom 3.1 and scroll 42 and -42. All
        // values stay inside the limits, with zoom at most 5.95, so the context stores them
        // unaltered.
        flat::TimelineSettingsT t;
        t.numBars = 1 + i % 100;
        t.zoom = 1.0 + (i % 100) * 0.05;
        t.scrollX = i % 100;
        t.scrollY = -(i % 100);
        return t;
    };

    const auto consistent = [] (const flat::TimelineSettingsT& t) {
        // Recovers the common number from the bars and repeats the same arithmetic as the writer,
        // so comparing doubles with == is exact here.
        const auto k = t.numBars - 1;
        return t.zoom == 1.0 + k * 0.05 && t.scrollX == k && t.scrollY == -k;
    };

    // Stored before the writer starts, because the default record of 4 bars and zoom 1 does not
    // follow the pattern and would count as a mixed read.
    context.setTimelineSettings (recordFor (0));

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            context.setTimelineSettings (recordFor (i));
            context.setBpm (100.0 + i % 7, true);
            context.setHostSyncEnabled (i % 3 != 0);
            // Runs through 1, 2, 4 and so on up to 64, while sync and tempo change at their own
            // pace, so different settings are written close together.
            context.updateGridSettings ([i] (flat::GridSettingsT& g) { g.division = 1 << (i % 7); });
        }
        done = true;
    });

    // Mixed reads are counted and checked once at the end, which keeps a failure to one message
    // instead of thousands.
    int inconsistent = 0;
    while (! done)
    {
        if (! consistent (context.getTimelineSettings()))
            ++inconsistent;

        (void) context.getGridSettings();
        (void) context.isHostSyncEnabled();
        (void) context.getHostBpm();
        // Delivers during the writing, so notifications run between reads and the recorder is used
        // from this thread alone.
        testing_support::deliverPostedMessages();
    }
    // After the join nothing more can be posted, so the following deliver() empties the queue and
    // the last timeline line is final.
    writer.join();
    deliver();

    EXPECT_EQ (inconsistent, 0);
    EXPECT_TRUE (consistent (context.getTimelineSettings()));

    // Deliveries follow the stores: the last announcement is the stored value.
    const auto last = std::find_if (recorder.events.rbegin(), recorder.events.rend(), [] (const auto& e) { return e.rfind ("timeline", 0) == 0; });
    ASSERT_NE (last, recorder.events.rend());
    const auto stored = context.getTimelineSettings();
    // Built with the same format string as in Recorder, so the two texts match exactly when the
    // four values do.
    EXPECT_EQ (*last, fmt::format ("timeline {} {} {} {}", stored.numBars, stored.zoom, stored.scrollX, stored.scrollY));
}
