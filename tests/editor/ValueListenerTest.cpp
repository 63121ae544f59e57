/*
 * Exercises a listener that reports a juce::Value as soon as it is attached, passes on later
 * changes and can write back to it. juce::Value announces changes through the message queue, so
 * the tests pump messages before they check for a change callback. The first report and the writes
 * need no pumping.
 */
#include <juce/gui/ValueListener.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

TEST (ValueListener, ReportsTheCurrentValueAtOnceThenEveryChange)
{
    juce::Value shared (false);
    std::vector<bool> seen;

    kdsp::ValueListener listener;
    // Set before listenTo, so that the report made during that call is caught.
    listener.onValueChanged = [&seen] (const juce::Value& v) { seen.push_back (static_cast<bool> (v.getValue())); };
    listener.listenTo (shared);
    ASSERT_EQ (seen, std::vector<bool> { false });

    shared = true;
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&seen] { return seen.size() == 2; }));
    EXPECT_TRUE (seen.back());
}

TEST (ValueListener, WritesThroughToTheSharedSourceOnlyWhenListening)
{
    juce::Value shared (true);
    kdsp::ValueListener listener;

    EXPECT_FALSE (listener.setValue (false));
    EXPECT_TRUE (static_cast<bool> (shared.getValue()));

    listener.listenTo (shared);
    EXPECT_TRUE (listener.setValue (false));
    // This can be read at once, because the write goes to the source that shared refers to.
    EXPECT_FALSE (static_cast<bool> (shared.getValue()));
}

TEST (ValueListener, StopsHearingTheOldValueAfterListeningToAnother)
{
    juce::Value first (juce::var (0)), second (juce::var (0));
    int calls = 0;

    kdsp::ValueListener listener;
    listener.onValueChanged = [&calls] (const juce::Value&) { ++calls; };
    listener.listenTo (first);
    listener.listenTo (second);
    // Discards the reports made by the two listenTo calls.
    calls = 0;

    // The old value changes first, so its message would be delivered before the new one's.
    first = 5;
    second = 7;
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&calls] { return calls >= 1; }));
    // Lets further messages through, so that a late report from first would raise the count to 2.
    testing_support::deliverPostedMessages (2);
    EXPECT_EQ (calls, 1);
}
