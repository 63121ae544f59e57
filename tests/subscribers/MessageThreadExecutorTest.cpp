#include <juce/subscribers/MessageThreadExecutor.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using kdsp::MessageThreadExecutor;

TEST (MessageThreadExecutor, RunsPostedFunctionsInOrderAndRepostsInTheNextDelivery)
{
    MessageThreadExecutor executor;
    std::vector<std::string> calls;

    executor.post ([&] {
        calls.push_back ("first");
        executor.post ([&] { calls.push_back ("reposted"); });
    });
    executor.post (nullptr);
    executor.post ([&] { calls.push_back ("second"); });

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return calls.size() == 3; }));
    EXPECT_EQ (calls, (std::vector<std::string> { "first", "second", "reposted" }));
}

TEST (MessageThreadExecutor, PostsFromOtherThreadsArriveOnTheMessageThread)
{
    MessageThreadExecutor executor;
    std::atomic<int> delivered { 0 };
    std::atomic<bool> offThread { false };

    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back ([&] {
            for (int i = 0; i < 250; ++i)
                executor.post ([&] {
                    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                        offThread = true;
                    ++delivered;
                });
        });

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return delivered == 1000; }));
    for (auto& t : posters)
        t.join();

    EXPECT_FALSE (offThread.load());
}

TEST (MessageThreadExecutor, DestroyingDropsQueuedFunctionsUnrun)
{
    auto token = std::make_shared<int> (0);
    bool ran = false;

    {
        MessageThreadExecutor executor;
        executor.post ([&ran, token] { ran = true; });
        EXPECT_EQ (token.use_count(), 2);
    }

    EXPECT_EQ (token.use_count(), 1);
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    EXPECT_FALSE (ran);
}

//==============================================================================
TEST (CallOnMessageThread, OnTheMessageThreadRunsAtOnce)
{
    bool ran = false;
    EXPECT_TRUE (MessageThreadExecutor::callOnMessageThread ([&] { ran = true; }, 0.0));
    EXPECT_TRUE (ran);
}

TEST (CallOnMessageThread, EmptyFunctionIsRefused)
{
    EXPECT_FALSE (MessageThreadExecutor::callOnMessageThread (nullptr, -1.0));

    std::future<bool> fromWorker = std::async (std::launch::async, [] { return MessageThreadExecutor::callOnMessageThread ({}, -1.0); });
    EXPECT_EQ (fromWorker.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_FALSE (fromWorker.get());
}

TEST (CallOnMessageThread, FromAnotherThreadWaitsForTheMessageThread)
{
    std::atomic<bool> ranOnMessageThread { false };
    int writtenByCall = 0;

    auto worker = std::async (std::launch::async, [&] {
        const auto ok = MessageThreadExecutor::callOnMessageThread ([&] {
            ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            writtenByCall = 42;
        },
                                                                    -1.0);

        // The call has finished by the time the caller goes on.
        return ok && writtenByCall == 42;
    });

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return worker.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }));
    EXPECT_TRUE (worker.get());
    EXPECT_TRUE (ranOnMessageThread.load());
}

TEST (CallOnMessageThread, LateDeliveryAfterTimeOutLeavesTheCallerAlone)
{
    // Kept alive by the test, unlike the caller's stack.
    auto ranLate = std::make_shared<std::atomic<bool>> (false);

    // The message thread is busy (not pumping) while the caller waits.
    auto worker = std::async (std::launch::async, [ranLate] {
        int onCallersStack = 0;
        const auto ok = MessageThreadExecutor::callOnMessageThread ([ranLate, &onCallersStack] {
            ranLate->store (true);
            onCallersStack = 1;
        },
                                                                    20.0);
        return ok;
    });

    EXPECT_FALSE (worker.get());

    // Now the message arrives: the call must not run any more.
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    EXPECT_FALSE (ranLate->load());
}

TEST (CallOnMessageThread, TimeOutDuringTheCallWaitsForItToFinish)
{
    // The call starts in time but outlasts the time-out. The caller must then either report
    // that it ran and see its effects, or report a time-out with the call never started.
    auto started = std::make_shared<std::atomic<bool>> (false);

    auto worker = std::async (std::launch::async, [started] {
        int onCallersStack = 0;
        const auto ok = MessageThreadExecutor::callOnMessageThread ([started, &onCallersStack] {
            started->store (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            onCallersStack = 7;
        },
                                                                    50.0);
        return std::make_pair (ok, onCallersStack);
    });

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return worker.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }));
    const auto [ok, seen] = worker.get();

    ASSERT_TRUE (testing_support::deliverPostedMessages());
    EXPECT_EQ (ok, started->load());
    EXPECT_EQ (ok, seen == 7);
}

namespace
{
/** Runs a call from a worker thread and gives up on a hung caller after a while. */
int callFromWorker (std::atomic<bool>& ran)
{
    auto worker = std::async (std::launch::async, [&] { return MessageThreadExecutor::callOnMessageThread ([&] { ran = true; }, -1.0); });

    if (worker.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
        return 3; // hung

    return worker.get() ? 1 : 0;
}
} // namespace

// These change the message manager for good, so they run in a child process.
TEST (CallOnMessageThreadDeathTest, RefusedPostReturnsFalseAtOnce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT ({
        juce::MessageManager::getInstance()->stopDispatchLoop();
        std::atomic<bool> ran { false };
        const auto result = callFromWorker (ran);
        std::_Exit (result == 0 && ! ran ? 0 : 10 + result);
    },
                 testing::ExitedWithCode (0),
                 "");
}

TEST (CallOnMessageThreadDeathTest, WithoutMessageManagerOrWhenTheMessageIsDroppedReturnsFalse)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The worker posts while the message thread is busy; the message manager then goes away
    // with the message unrun. The caller waits without limit, yet must not hang.
    EXPECT_EXIT ({
        std::atomic<bool> ran { false };
        auto worker = std::async (std::launch::async, [&] { return MessageThreadExecutor::callOnMessageThread ([&] { ran = true; }, -1.0); });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        juce::MessageManager::deleteInstance();

        if (worker.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
            std::_Exit (3);

        const auto dropped = ! worker.get() && ! ran;
        const auto noManager = callFromWorker (ran) == 0 && ! ran;
        std::_Exit (dropped && noManager ? 0 : 4);
    },
                 testing::ExitedWithCode (0),
                 "");
}
