#include <juce/gui/MessageThreadHandover.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (MessageThreadHandover, RunsAtOnceUnderTheMessageManagersLockPostsFromElsewhereAndDropsForAGoneComponent)
{
    juce::Component component;

    // A thread holding the lock may touch components: the call runs there, at once.
    std::atomic<bool> finished { false };
    std::thread::id ranOn;
    std::thread locked ([&] {
        const juce::MessageManagerLock lock;
        kdsp::runOnMessageThread (component, [&ranOn] (juce::Component&) { ranOn = std::this_thread::get_id(); });
        finished = true;
    });
    const auto lockedId = locked.get_id();
    ASSERT_TRUE (pumpMessagesUntil ([&finished] { return finished.load(); }));
    locked.join();
    EXPECT_EQ (ranOn, lockedId);

    // Without the lock the call waits for the message thread.
    ranOn = {};
    std::thread plain ([&] { kdsp::runOnMessageThread (component, [&ranOn] (juce::Component&) { ranOn = std::this_thread::get_id(); }); });
    plain.join();
    EXPECT_EQ (ranOn, std::thread::id {});
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (ranOn, std::this_thread::get_id());

    // A component destroyed before the posted call arrives is left alone.
    auto gone = std::make_unique<juce::Component>();
    bool ran = false;
    std::thread late ([&] { kdsp::runOnMessageThread (*gone, [&ran] (juce::Component&) { ran = true; }); });
    late.join();
    gone.reset();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_FALSE (ran);
}
