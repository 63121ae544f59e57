#include <juce/gui/MessageThreadHandover.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (MessageThreadHandover, RunsAtOnceUnderTheMessageManagersLockPostsFromElsewhereAndDropsForAGoneComponent)
{
    juce::Component component;
    const juce::Component::SafePointer<juce::Component> safe (&component);

    // The message thread itself runs it at once.
    std::thread::id ranOn;
    kdsp::runOnMessageThread (safe, [&ranOn] (juce::Component&) { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ (ranOn, std::this_thread::get_id());

    // A thread holding the lock may touch components: the call runs there, at once.
    ranOn = {};
    std::atomic<bool> finished { false };
    std::thread locked ([&] {
        const juce::MessageManagerLock lock;
        kdsp::runOnMessageThread (safe, [&ranOn] (juce::Component&) { ranOn = std::this_thread::get_id(); });
        finished = true;
    });
    const auto lockedId = locked.get_id();
    ASSERT_TRUE (pumpMessagesUntil ([&finished] { return finished.load(); }));
    locked.join();
    EXPECT_EQ (ranOn, lockedId);

    // Without the lock the call waits for the message thread.
    ranOn = {};
    std::thread plain ([&] { kdsp::runOnMessageThread (safe, [&ranOn] (juce::Component&) { ranOn = std::this_thread::get_id(); }); });
    plain.join();
    EXPECT_EQ (ranOn, std::thread::id {});
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (ranOn, std::this_thread::get_id());

    // A component destroyed before the posted call arrives is left alone.
    auto gone = std::make_unique<juce::Component>();
    const juce::Component::SafePointer<juce::Component> safeGone (gone.get());
    bool ran = false;
    std::thread late ([&] { kdsp::runOnMessageThread (safeGone, [&ran] (juce::Component&) { ran = true; }); });
    late.join();
    gone.reset();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_FALSE (ran);
}

TEST (MessageThreadHandover, PostsOnlyWhereComponentsMayNotBeTouchedAndLeavesTheDirectPathToTheCaller)
{
    juce::Component component;
    const juce::Component::SafePointer<juce::Component> safe (&component);
    int runs = 0;
    const auto count = [&runs] (juce::Component&) { ++runs; };

    // On the message thread: nothing is posted, the caller does the work itself.
    EXPECT_TRUE (kdsp::mayTouchComponents());
    EXPECT_FALSE (kdsp::postUnlessOnMessageThread (safe, count));
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (runs, 0);

    // Holding the lock counts as the message thread.
    std::atomic<bool> finished { false };
    bool lockedMayTouch = false;
    bool lockedPosted = true;
    std::thread locked ([&] {
        const juce::MessageManagerLock lock;
        lockedMayTouch = kdsp::mayTouchComponents();
        lockedPosted = kdsp::postUnlessOnMessageThread (safe, count);
        finished = true;
    });
    ASSERT_TRUE (pumpMessagesUntil ([&finished] { return finished.load(); }));
    locked.join();
    EXPECT_TRUE (lockedMayTouch);
    EXPECT_FALSE (lockedPosted);
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (runs, 0);

    // Elsewhere the work is posted and runs once on the message thread.
    bool plainMayTouch = true;
    bool plainPosted = false;
    std::thread plain ([&] {
        plainMayTouch = kdsp::mayTouchComponents();
        plainPosted = kdsp::postUnlessOnMessageThread (safe, count);
    });
    plain.join();
    EXPECT_FALSE (plainMayTouch);
    EXPECT_TRUE (plainPosted);
    EXPECT_EQ (runs, 0);
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (runs, 1);

    // Posted for a component that is gone by the time it arrives: dropped.
    auto gone = std::make_unique<juce::Component>();
    const juce::Component::SafePointer<juce::Component> safeGone (gone.get());
    bool gonePosted = false;
    std::thread late ([&] { gonePosted = kdsp::postUnlessOnMessageThread (safeGone, count); });
    late.join();
    gone.reset();
    EXPECT_TRUE (gonePosted);
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (runs, 1);
}
