/*
 * Drives PluginChannelConfiguration the way a host and a user would and checks which layouts it
 * refuses, keeps and runs. The host's offer goes in through setPluginChannelConfiguration, the
 * user's wish through setPreferredChannelConfiguration or fromState, and the running configuration
 * is what results from the two. Recorder turns notifications into text lines and Fixture counts
 * the running configuration callback, so a test can compare both with plain literals. Subscribing
 * replays the current state at once, so tests call take() after subscribe before they look for
 * later events. The last group repeats the changes from other threads.
 */
#include <model/PluginChannelConfiguration.h>

#include <support/CapturedLog.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Set = juce::AudioChannelSet;
using Config = kdsp::ChannelConfiguration;
using Level = spdlog::level::level_enum;

namespace
{
// A default-constructed set has no channels and stands for Auto: follow the host on that side.
const Set autoSet;
const Set mono = Set::mono();
const Set stereo = Set::stereo();
const Set s51 = Set::create5point1();
const Set s712 = Set::create7point1point2();
const Set s714 = Set::create7point1point4();
const Set quad = Set::quadraphonic();

// Auto is spelled out here because JUCE has no such name for an empty set; the literals expected
// from Recorder depend on this spelling.
std::string describe (const Set& set)
{
    return set.isDisabled() ? "Auto" : set.getDescription().toStdString();
}

std::string describe (const Config& c)
{
    return describe (c.input) + " -> " + describe (c.output);
}

/** Records notifications as "preferred Mono -> Stereo", "running Stereo -> Stereo". */
class Recorder : public PluginChannelConfiguration::Subscriber
{
public:
    // Both notifications go through add() into one list, so a test sees their order relative to
    // each other as well as their content.
    void onPreferredChannelConfigurationUpdated (const Config& c) override { add ("preferred " + describe (c)); }
    void onRunningChannelConfigurationUpdated (const Config& c) override { add ("running " + describe (c)); }

    // The thread check runs before the line is stored. The events vector has no lock and relies on
    // calls arriving on the message thread; the flag is atomic and, once set, stays set, so one
    // wrong delivery among thousands is still found at the end.
    void add (std::string line)
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
        events.push_back (std::move (line));
    }

    // Hands over the lines and leaves an empty list behind, so the next comparison covers only
    // what happened since.
    std::vector<std::string> take() { return std::exchange (events, {}); }

    std::vector<std::string> events;
    std::atomic<bool> offMessageThread { false };
};

using Lines = std::vector<std::string>;
} // namespace

namespace kdsp
{
// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of ChannelConfiguration. With it a failed comparison shows the two layouts by name instead of
// raw bytes.
void PrintTo (const ChannelConfiguration& c, std::ostream* os)
{
    *os << describe (c);
}
} // namespace kdsp

namespace
{
/** A configuration with a callback counter, as the processor sets one. */
struct Fixture
{
    Fixture()
    {
        // The callback captures this, so a Fixture has to stay where it was built; the atomic
        // member already rules out copying and moving. Both members exist before the constructor
        // body runs, so the counter is 0 before the callback can reach it.
        configuration.setRunningConfigurationCallback ([this] { ++callbacks; });
    }

    PluginChannelConfiguration configuration;
    // Counts only what the callback reports. Subscribers are notified separately, which lets a
    // test tell a silent change from one that asks for a new prepare.
    std::atomic<int> callbacks { 0 };
};
} // namespace

//==============================================================================
TEST (LayoutRule, HostBusesAndKeptConfigurationsDifferOnlyInAutoAndNarrowPassThrough)
{
    using Check = PluginChannelConfiguration::LayoutCheck;
    using Source = PluginChannelConfiguration::LayoutSource;

    // The same configuration is judged twice, once as a host's bus layout and once as a kept
    // preference, and each row holds both verdicts.
    struct Row
    {
        Config configuration;
        Check host;
        Check kept;
    };

    // Stereo -> Mono is 2 channels into 1 and Mono -> Auto is 1 into 0, so both count as
    // downmixes. 5.1 -> 7.1.4 widens from 6 to 12 and fails on its input instead: 5.1 goes in only
    // when the same set comes out. Stereo -> Quadraphonic has a good input, so the verdict falls
    // on the output.
    const Row rows[] {
        { { Set::mono(), Set::create7point1point2() }, Check::supported, Check::supported },
        { { Set::quadraphonic(), Set::quadraphonic() }, Check::supported, Check::supported },
        { { Set::stereo(), Set::mono() }, Check::downmix, Check::downmix },
        { { Set::mono(), Set::disabled() }, Check::downmix, Check::downmix },
        { { s51, Set::create7point1point4() }, Check::unsupportedInput, Check::unsupportedInput },
        { { Set::stereo(), Set::quadraphonic() }, Check::unsupportedOutput, Check::unsupportedOutput },
        // Auto sides exist only in a kept configuration.
        { { Set::disabled(), Set::stereo() }, Check::unsupportedInput, Check::supported },
        { { Set::disabled(), Set::disabled() }, Check::unsupportedInput, Check::supported },
        // A host may pass any layout through unchanged; a kept configuration only a surround one.
        { { Set::discreteChannels (2), Set::discreteChannels (2) }, Check::supported, Check::unsupportedInput },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (describe (row.configuration));
        EXPECT_EQ (PluginChannelConfiguration::checkLayout (row.configuration, Source::host), row.host);
        EXPECT_EQ (PluginChannelConfiguration::checkLayout (row.configuration, Source::configuration), row.kept);
        // The yes/no form has to agree with the detailed check: true for supported and false for
        // each of the refusals.
        EXPECT_EQ (PluginChannelConfiguration::isSupportedLayout (row.configuration, Source::host), row.host == Check::supported);
    }
}

//==============================================================================
TEST (HostChannelConfiguration, SixDiscreteChannelsBecome51PassThrough)
{
    Fixture f;
    // Capturing starts after the Fixture is built, so the exact list below holds only what the one
    // call logs.
    testing_support::CapturedLog log;

    // Six discrete channels on both sides are replaced by 5.1 before they are stored, so the
    // getters return 5.1 and not the offered set. The call still reports success.
    EXPECT_TRUE (f.configuration.setPluginChannelConfiguration ({ Set::discreteChannels (6), Set::discreteChannels (6) }));
    EXPECT_EQ (f.configuration.getPluginChannelConfiguration(), (Config { s51, s51 }));
    EXPECT_EQ (f.configuration.getRunningChannelConfiguration(), (Config { s51, s51 }));

    // The whole list is compared, so order counts: the attempt shows the host's own layout, the
    // upgrade comes next, and the running configuration is logged after the plugin one.
    EXPECT_EQ (log.messages(), (Lines {
                                   "Plugin channel configuration attempting to be set to: Discrete #6 -> Discrete #6",
                                   "Upgraded plugin channel configuration to: 5.1 Surround -> 5.1 Surround",
                                   "Plugin channel configuration set to: 5.1 Surround -> 5.1 Surround",
                                   "Running channel configuration set to: 5.1 Surround -> 5.1 Surround",
                               }));
    // The running configuration did change, but the host caused it, so the callback stays silent.
    EXPECT_EQ (f.callbacks, 0);
}

TEST (HostChannelConfiguration, RefusalsAreWarnedAndChangeNothing)
{
    struct Row
    {
        Config offered;
        const char* warning;
    };

    // Each row fails for one reason, and the warning names the offending set. Quadraphonic ->
    // 7.1.4 goes from 4 to 12 channels, so it is no downmix, but quadraphonic is not accepted as
    // input to a different output. Discrete #3 -> Discrete #4 differs by one channel and so misses
    // the pass-through rule.
    const Row rows[] {
        { { stereo, mono }, "Downmixing is not supported" },
        { { quad, s714 }, "Input channel set not supported: Quadraphonic" },
        { { Set::discreteChannels (3), Set::discreteChannels (4) }, "Input channel set not supported: Discrete #3" },
        { { stereo, quad }, "Output channel set not supported: Quadraphonic" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.warning);
        Fixture f;
        Recorder recorder;
        recorder.subscribe (f.configuration);
        // Drops the replay from subscribing; otherwise the check for no events below would fail on
        // lines that the refusal did not cause.
        recorder.take();
        testing_support::CapturedLog log;

        EXPECT_FALSE (f.configuration.setPluginChannelConfiguration (row.offered));
        EXPECT_TRUE (log.contains (Level::warn, row.warning));
        // Both getters still return the default Auto -> Auto, so a refused offer leaves no
        // half-stored side behind.
        EXPECT_EQ (f.configuration.getPluginChannelConfiguration(), Config {});
        EXPECT_EQ (f.configuration.getRunningChannelConfiguration(), Config {});
        EXPECT_TRUE (recorder.events.empty());
    }
}

TEST (HostChannelConfiguration, QuadraphonicPassThroughIsAccepted)
{
    Fixture f;
    // The same set on both sides is enough for a host layout, although quadraphonic is refused
    // above when it is paired with another set.
    EXPECT_TRUE (f.configuration.setPluginChannelConfiguration ({ quad, quad }));
    EXPECT_EQ (f.configuration.getRunningChannelConfiguration(), (Config { quad, quad }));
}

TEST (HostChannelConfiguration, SameLayoutsAgainAreNoChange)
{
    Fixture f;
    Recorder recorder;
    recorder.subscribe (f.configuration);
    recorder.take();

    EXPECT_TRUE (f.configuration.setPluginChannelConfiguration ({ stereo, s51 }));
    // No pump is needed here: a change made on the message thread is announced before the call
    // returns. A host change announces the preferred configuration too, even though it is still
    // Auto -> Auto, and it does so first.
    EXPECT_EQ (recorder.take(), (Lines { "preferred Auto -> Auto", "running Stereo -> 5.1 Surround" }));

    // False does not mean refused here but unchanged. A caller cannot tell the two apart from the
    // return value alone.
    EXPECT_FALSE (f.configuration.setPluginChannelConfiguration ({ stereo, s51 }));
    // Pumping first makes sure that a notification posted for later would also be seen by the
    // check below.
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (f.callbacks, 0);
}

//==============================================================================
TEST (PreferredChannelConfiguration, PreferredAndRunningConfigurations)
{
    // An empty hostBefore means the preference is set before the host has offered anything;
    // hostAfter is a host change that comes after it. storedPreferred can differ from preferred
    // because a wish may be adjusted before it is kept, and running is the final result of both
    // sides.
    struct Row
    {
        const char* name;
        std::optional<Config> hostBefore;
        Config preferred;
        std::optional<Config> hostAfter;
        bool accepted;
        Config storedPreferred;
        Config running;
        int callbacks;
    };

    // With a host of Stereo -> 5.1, Auto -> Mono has an input of 2 channels, so the 1-channel
    // output is widened and Auto -> Stereo is stored. Mono -> Auto becomes Mono -> Mono, as an
    // explicit input takes an explicit output. A wish wider than the host is stored as given and
    // only the running side is limited: Auto -> 7.1.4 on a stereo host runs Stereo -> Stereo, and
    // the callback count stays 0 because nothing running changed.
    const Row rows[] {
        { "narrower input, explicit output", Config { stereo, s714 }, { mono, s714 }, {}, true, { mono, s714 }, { mono, s714 }, 1 },
        { "Auto output only with Auto input", Config { stereo, stereo }, { mono, autoSet }, {}, true, { mono, mono }, { mono, mono }, 1 },
        { "output wider than the host's", Config { stereo, stereo }, { autoSet, s714 }, {}, true, { autoSet, s714 }, { stereo, stereo }, 0 },
        { "Auto input, output widened to the host input", Config { stereo, s51 }, { autoSet, mono }, {}, true, { autoSet, stereo }, { stereo, stereo }, 1 },
        { "no downmix in a preference", Config { stereo, stereo }, { stereo, mono }, {}, true, { stereo, stereo }, { stereo, stereo }, 0 },
        { "input wider than the host's", Config { mono, stereo }, { stereo, stereo }, {}, true, { stereo, stereo }, { mono, stereo }, 0 },
        { "surround pass-through", Config { s51, s51 }, { s51, s51 }, {}, true, { s51, s51 }, { s51, s51 }, 0 },
        { "unsupported", Config { stereo, stereo }, { s51, s714 }, {}, false, {}, { stereo, stereo }, 0 },
        { "default follows the host output", Config { stereo, s51 }, {}, {}, false, {}, { stereo, s51 }, 0 },
        // A preference met by a wider host input later must never run narrower out than in.
        { "restored before the host's first prepare", {}, { autoSet, mono }, Config { stereo, s51 }, true, { autoSet, mono }, { stereo, stereo }, 0 },
        { "wider host input later", Config { mono, stereo }, { autoSet, stereo }, Config { s51, s51 }, true, { autoSet, stereo }, { s51, s51 }, 0 },
        { "narrower explicit output, surround host later", Config { mono, stereo }, { mono, mono }, Config { s714, s714 }, true, { mono, mono }, { mono, mono }, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Fixture f;

        if (row.hostBefore)
        {
            ASSERT_TRUE (f.configuration.setPluginChannelConfiguration (*row.hostBefore));
        }

        // The column is false for a refused preference and also for one equal to the stored value,
        // as in the row that passes the default Auto -> Auto.
        EXPECT_EQ (f.configuration.setPreferredChannelConfiguration (row.preferred), row.accepted);

        // A later host change leaves the stored preference alone and fits the running one again.
        // Auto -> Mono stored first, then a host of Stereo -> 5.1, still reads Auto -> Mono but
        // runs Stereo -> Stereo.
        if (row.hostAfter)
        {
            ASSERT_TRUE (f.configuration.setPluginChannelConfiguration (*row.hostAfter));
        }

        EXPECT_EQ (describe (f.configuration.getPreferredChannelConfiguration()), describe (row.storedPreferred));
        EXPECT_EQ (describe (f.configuration.getRunningChannelConfiguration()), describe (row.running));
        EXPECT_EQ (f.callbacks, row.callbacks);

        const auto running = f.configuration.getRunningChannelConfiguration();
        // The counts are a separate getter for the same state and must match the sizes of the
        // running sets.
        const auto counts = f.configuration.getRunningChannelCounts();
        EXPECT_EQ (counts.input, running.input.size());
        EXPECT_EQ (counts.output, running.output.size());
        // Holds for every row whatever the host or the preference asked for: the running output is
        // never narrower than the running input.
        EXPECT_GE (counts.output, counts.input);
    }
}

TEST (PreferredChannelConfiguration, CallbackRunsForRunningChangesFromThePreferenceOnly)
{
    Fixture f;
    Recorder recorder;
    recorder.subscribe (f.configuration);
    recorder.take();

    f.configuration.setPluginChannelConfiguration ({ stereo, stereo });
    EXPECT_EQ (f.callbacks, 0);

    // The output wish of 12 channels meets a host output of 2, so Mono -> Stereo runs. The input
    // change from stereo to mono is what triggers the callback.
    EXPECT_TRUE (f.configuration.setPreferredChannelConfiguration ({ mono, s714 }));
    EXPECT_EQ (f.callbacks, 1);
    EXPECT_EQ (f.configuration.getRunningChannelConfiguration(), (Config { mono, stereo }));

    // The second argument picks the side, true for the input. Mono is already the preferred input,
    // so the call returns false and the callback does not run again.
    EXPECT_FALSE (f.configuration.setPreferredChannelSet (mono, true));
    EXPECT_EQ (f.callbacks, 1);

    // A preference that changes nothing running does not re-prepare.
    EXPECT_TRUE (f.configuration.setPreferredChannelSet (s712, false));
    // The 7.1.2 wish is stored, which is why the call returned true, but the host's stereo output
    // still caps what runs.
    EXPECT_EQ (f.configuration.getRunningChannelConfiguration(), (Config { mono, stereo }));
    EXPECT_EQ (f.callbacks, 1);

    // The host's change reaches the running configuration, but never through the callback.
    recorder.take();
    EXPECT_TRUE (f.configuration.setPluginChannelConfiguration ({ stereo, s714 }));
    // The wish stored earlier takes effect now: 7.1.2 has 10 channels and fits into the host's 12,
    // so the output runs at 7.1.2 and not at the host's full 7.1.4.
    EXPECT_EQ (f.configuration.getRunningChannelConfiguration(), (Config { mono, s712 }));
    EXPECT_EQ (f.callbacks, 1);
    EXPECT_EQ (recorder.take(), (Lines { "preferred Mono -> 7.1.2 Surround", "running Mono -> 7.1.2 Surround" }));
}

TEST (PreferredChannelConfiguration, ChangesAreNotifiedAndLogged)
{
    Fixture f;
    f.configuration.setPluginChannelConfiguration ({ stereo, s51 });

    Recorder recorder;
    recorder.subscribe (f.configuration);
    // Subscribing delivers both current configurations at once, before any change is made.
    EXPECT_EQ (recorder.take(), (Lines { "preferred Auto -> Auto", "running Stereo -> 5.1 Surround" }));

    testing_support::CapturedLog log;
    EXPECT_TRUE (f.configuration.setPreferredChannelConfiguration ({ autoSet, stereo }));
    EXPECT_EQ (recorder.take(), (Lines { "preferred Auto -> Stereo", "running Stereo -> Stereo" }));
    // The log gives an Auto side the channel count it stands for, here the host's 2 inputs, while
    // the lines of Recorder say plain Auto. Keep the two spellings apart when changing either.
    EXPECT_EQ (log.messages(), (Lines {
                                   "Preferred channel configuration set to: Auto (2 ch) -> Stereo",
                                   "Running channel configuration set to: Stereo -> Stereo",
                               }));

    // An unsupported preference is refused without a word.
    log.clear();
    // A refused preference differs from a refused host layout, which logs a warning. The stored
    // preference stays Auto -> Stereo and nobody is notified.
    EXPECT_FALSE (f.configuration.setPreferredChannelConfiguration ({ quad, s714 }));
    EXPECT_TRUE (log.lines().empty());
    EXPECT_TRUE (recorder.events.empty());
}

TEST (PreferredChannelConfiguration, NamesAndAvailableSets)
{
    Fixture f;
    f.configuration.setPluginChannelConfiguration ({ stereo, s51 });

    // The number after Auto is the host's count for the side asked for: 6 for the output of 5.1
    // and 2 for the stereo input. An explicit set keeps its plain name on either side.
    EXPECT_EQ (f.configuration.getChannelSetName (autoSet, false), "Auto (6 ch)");
    EXPECT_EQ (f.configuration.getChannelSetName (autoSet, true), "Auto (2 ch)");
    EXPECT_EQ (f.configuration.getChannelSetName (mono, true), "Mono");
    EXPECT_EQ (f.configuration.getChannelSetName (s714, false), "7.1.4 Surround");

    // The input choices end at the host's input width, so a stereo host input offers mono and
    // stereo and nothing larger.
    EXPECT_EQ (f.configuration.getAvailableInputChannelSets(), (juce::Array<Set> { mono, stereo }));
    // Auto input over a stereo host input: nothing narrower than stereo, nothing wider than 5.1.
    EXPECT_EQ (f.configuration.getAvailableOutputChannelSets(), (juce::Array<Set> { stereo, s51 }));

    f.configuration.setPreferredChannelSet (mono, true);
    // An explicit mono input lowers the bottom limit from 2 channels to 1, so mono appears among
    // the outputs. The top limit is still the host's 5.1.
    EXPECT_EQ (f.configuration.getAvailableOutputChannelSets(), (juce::Array<Set> { mono, stereo, s51 }));

    f.configuration.setPluginChannelConfiguration ({ mono, s714 });
    EXPECT_EQ (f.configuration.getAvailableInputChannelSets(), (juce::Array<Set> { mono }));
    // The host's 12 output channels open the whole list, from 1 channel up. Quadraphonic is not in
    // it, although its 4 channels would fit between the limits.
    EXPECT_EQ (f.configuration.getAvailableOutputChannelSets(), (juce::Array<Set> { mono, stereo, s51, s712, s714 }));
}

//==============================================================================
TEST (ChannelConfigurationState, SpeakerStringsBothWays)
{
    struct Row
    {
        Config preferred;
        const char* input;
        const char* output;
    };

    // An empty string stands for Auto. The order inside a string counts as well: for 7.1.4 the top
    // speakers come before Lrs Rrs, for 7.1.2 the top side pair comes after them.
    const Row rows[] {
        { { mono, stereo }, "C", "L R" },
        { { stereo, stereo }, "L R", "L R" },
        { { autoSet, mono }, "", "C" },
        { { autoSet, s51 }, "", "L R C Lfe Ls Rs" },
        { { autoSet, s712 }, "", "L R C Lfe Lss Rss Lrs Rrs Tsl Tsr" },
        { { autoSet, s714 }, "", "L R C Lfe Lss Rss Tfl Tfr Trl Trr Lrs Rrs" },
        { { autoSet, autoSet }, "", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (describe (row.preferred));
        Fixture saved;
        // No host layout is set, so nothing widens or limits the preference and even Auto -> Mono
        // is stored as written.
        saved.configuration.setPreferredChannelConfiguration (row.preferred);

        const auto state = saved.configuration.toState();
        // Has to be fatal, since the next lines dereference the pointer.
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->input, row.input);
        EXPECT_EQ (state->output, row.output);

        // A new Fixture starts at Auto -> Auto, so whatever it reports afterwards can only have
        // come from the state.
        Fixture restored;
        restored.configuration.fromState (*state);
        EXPECT_EQ (describe (restored.configuration.getPreferredChannelConfiguration()), describe (row.preferred));
    }
}

TEST (ChannelConfigurationState, UnknownOrOversizedSpeakerStringsRestoreAsAuto)
{
    struct Row
    {
        const char* input;
        const char* output;
        Config expected;
    };

    // One unknown token rejects the whole string: "L Bogus" becomes Auto and not a set with just
    // L. 129 is the first number past the accepted range. In the last row the bad output falls
    // back to Auto, which next to an explicit mono input becomes mono, giving Mono -> Mono.
    const Row rows[] {
        { "2000000000", "L R", { autoSet, stereo } }, // would size the set to 2e9 channels
        { "99999999999999999999", "L R", { autoSet, stereo } },
        { "0", "L R", { autoSet, stereo } },
        { "129", "L R", { autoSet, stereo } },
        { "2x", "L R", { autoSet, stereo } },
        { "Foo", "L R", { autoSet, stereo } },
        { "L Bogus", "L R", { autoSet, stereo } },
        { "C", "L R 2000000000", { mono, mono } }, // an Auto output is widened to the input
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.input) + " / " + row.output);
        Fixture f;
        testing_support::CapturedLog log;

        flat::ChannelConfigurationT state;
        state.input = row.input;
        state.output = row.output;
        f.configuration.fromState (state);

        EXPECT_EQ (describe (f.configuration.getPreferredChannelConfiguration()), describe (row.expected));

        const auto lines = log.lines();
        const auto warnings = std::count_if (lines.begin(), lines.end(), [] (const auto& l) { return l.level == Level::warn; });
        // Exactly one warning, because each row has one bad side and the readable side must not be
        // reported.
        EXPECT_EQ (warnings, 1);
    }

    // The loop only counts warnings; here the full text is checked, which quotes the rejected
    // string and names the side it was meant for.
    Fixture f;
    testing_support::CapturedLog log;
    flat::ChannelConfigurationT state;
    state.input = "2000000000";
    f.configuration.fromState (state);
    EXPECT_TRUE (log.contains (Level::warn, "Unknown speaker arrangement \"2000000000\" for the preferred input, using Auto"));
}

TEST (ChannelConfigurationState, DiscreteChannelNumbersAreBounded)
{
    // A number names one discrete channel and is not a count, so "128" yields a set of size 1 and
    // "1 2" a set of size 2. On a failed parse value_or gives a set of size 0, so the check fails
    // cleanly instead of reading an empty optional.
    EXPECT_EQ (PluginChannelConfiguration::parseSpeakerArrangement ("128").value_or (Set::disabled()).size(), 1);
    EXPECT_EQ (PluginChannelConfiguration::parseSpeakerArrangement ("1 2").value_or (Set::disabled()).size(), 2);
    EXPECT_FALSE (PluginChannelConfiguration::parseSpeakerArrangement ("129").has_value());
    EXPECT_FALSE (PluginChannelConfiguration::parseSpeakerArrangement ("-1").has_value());

    // An empty string is a valid answer, an engaged optional holding the disabled set. Unknown
    // text gives no value at all, and callers need that difference to know when to warn.
    const auto empty = PluginChannelConfiguration::parseSpeakerArrangement ("");
    ASSERT_TRUE (empty.has_value());
    EXPECT_TRUE (empty->isDisabled());
}

//==============================================================================
TEST (ChannelConfigurationThreads, HostThreadChangesReachSubscribersOnTheMessageThread)
{
    Fixture f;
    Recorder recorder;
    recorder.subscribe (f.configuration);
    recorder.take();

    std::thread host ([&] { f.configuration.setPluginChannelConfiguration ({ stereo, s51 }); });
    // Joining before the pump proves that the change was complete while nothing had been delivered
    // yet.
    host.join();

    EXPECT_TRUE (recorder.events.empty()); // not on the host's thread
    // Delivery needs the message loop to run, so the test pumps until both lines are there. If
    // they do not arrive, the pump gives up and the test ends here.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ (recorder.take(), (Lines { "preferred Auto -> Auto", "running Stereo -> 5.1 Surround" }));
    EXPECT_FALSE (recorder.offMessageThread.load());
}

TEST (ChannelConfigurationThreads, HostThreadChangesWhileTheMessageThreadSubscribes)
{
    Fixture f;
    testing_support::CapturedLog quiet;

    // Input and output sizes that may be seen together: 0/0 before the first host layout, 2/2 and
    // 1/12 for the host's two layouts under the default preference, and 1/2 for either of them
    // under Mono -> Stereo. A pair such as 2/12 would mix the input of one configuration with the
    // output of another.
    const std::set<std::pair<int, int>> possible { { 0, 0 }, { 2, 2 }, { 1, 2 }, { 1, 12 } };
    std::atomic<bool> done { false };
    std::atomic<int> impossibleCounts { 0 };

    // The audio thread reads the running counts as one pair.
    std::thread audio ([&] {
        while (! done)
        {
            const auto c = f.configuration.getRunningChannelCounts();
            if (possible.count ({ c.input, c.output }) == 0)
                ++impossibleCounts;
        }
    });

    std::thread host ([&] {
        // The two layouts differ on both sides, so each step changes input and output together.
        // Raising done after the last step ends the audio loop and the subscribing loop.
        for (int i = 0; i < 500; ++i)
            f.configuration.setPluginChannelConfiguration (i % 2 == 0 ? Config { stereo, stereo } : Config { mono, s714 });
        done = true;
    });

    std::vector<std::unique_ptr<Recorder>> recorders;
    for (int i = 0; ! done; ++i)
    {
        // The list grows to eight and then loses and gains one in turn. Subscribers are therefore
        // added and destroyed while notifications from the host thread may still be waiting for
        // delivery.
        if (recorders.size() < 8)
        {
            recorders.push_back (std::make_unique<Recorder>());
            recorders.back()->subscribe (f.configuration);
        }
        else
        {
            recorders.erase (recorders.begin());
        }

        // Changes the preference from this thread while the host thread changes the layout, so the
        // running configuration is written from both sides at once.
        f.configuration.setPreferredChannelConfiguration (i % 2 == 0 ? Config { mono, stereo } : Config {});
        testing_support::deliverPostedMessages();
    }

    // Both threads have to be finished before the last pump. Otherwise a change posted after it
    // would leave a recorder behind the state it is compared with.
    host.join();
    audio.join();
    ASSERT_TRUE (testing_support::deliverPostedMessages());

    EXPECT_EQ (impossibleCounts, 0);
    for (const auto& r : recorders)
    {
        EXPECT_FALSE (r->offMessageThread.load());

        // Whatever order the deliveries took, the last one tells the current configuration.
        const auto last = std::find_if (r->events.rbegin(), r->events.rend(), [] (const auto& e) { return e.rfind ("running", 0) == 0; });
        // The search runs from the back and skips the preferred lines by their prefix. The replay
        // on subscribing gives each recorder at least one running line; the fatal check protects
        // the dereference below.
        ASSERT_NE (last, r->events.rend());
        EXPECT_EQ (*last, "running " + describe (f.configuration.getRunningChannelConfiguration()));
    }
}
