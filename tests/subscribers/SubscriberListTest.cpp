/*
 * Exercises synchronous and message-thread delivery to subscribers through a small recording
 * observer. Adding an observer returns a subscription object that takes it off the list again when
 * unsubscribed, reassigned or destroyed, so the tests control membership through the lifetimes of
 * these objects. Observers write to a shared log and can run a hook in the middle of a call, which
 * is how the list gets changed while it is being walked. The asynchronous tests must pump the
 * message loop before they look at results, since nothing is delivered until then.
 */
#include <juce/subscribers/AsyncSubscriberList.h>
#include <juce/subscribers/SubscriberList.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Observer
{
    explicit Observer (std::string n, std::vector<std::string>* log = nullptr) : name (std::move (n)), calls (log) {}

    // The suffix tells apart entries made by the same observer: "3" comes from a plain call, "0'"
    // from a nested one and "a1" from an asynchronous one.
    void record (const std::string& what = {})
    {
        ++count;
        if (calls != nullptr)
            calls->push_back (name + what);
    }

    std::string name;
    std::vector<std::string>* calls = nullptr;
    int count = 0;
    // Run by recordCall after the entry is logged, so a test can edit the list or call it again
    // from inside a walk.
    std::function<void()> onCall;
};

// Recording comes before the hook, so an observer's own entry precedes whatever the hook logs, and
// an observer that leaves in its hook has still been counted.
const auto recordCall = [] (Observer& o) {
    o.record();
    if (o.onCall)
        o.onCall();
};
} // namespace

TEST (SubscriberList, SubscriberAddedTwiceIsCalledOnceAndLeavesAfterBothSubscriptions)
{
    sbkt::SubscriberList<Observer> list;
    Observer a ("a");

    auto first = list.add (&a);
    auto second = list.add (&a);
    EXPECT_EQ (list.size(), 1u);
    EXPECT_EQ (list.countOf (&a), 2u);

    list.call (recordCall);
    EXPECT_EQ (a.count, 1);

    // Two adds share one entry with a count of two, so dropping one subscription leaves the
    // observer listed and the next call still reaches it.
    first.unsubscribe();
    EXPECT_TRUE (first.isEmpty());
    list.call (recordCall);
    EXPECT_EQ (a.count, 2);

    second = sbkt::Subscription(); // assigning runs the subscription it held
    list.call (recordCall);
    EXPECT_EQ (a.count, 2);
    EXPECT_EQ (list.size(), 0u);
}

TEST (SubscriberList, NullSubscriberAndEmptyFunctionChangeNothing)
{
    sbkt::SubscriberList<Observer> list;
    auto subscription = list.add (nullptr);
    EXPECT_TRUE (subscription.isEmpty());
    EXPECT_EQ (list.size(), 0u);

    Observer a ("a");
    auto keep = list.add (&a);
    // The list holds an observer here, so this shows that an empty function is skipped rather than
    // invoked for an existing entry.
    list.call (nullptr);
    EXPECT_EQ (a.count, 0);
}

TEST (SubscriberList, SubscriptionOutlivingTheListOnlyEditsTheOrphanedEntries)
{
    Observer a ("a"), b ("b");
    auto list = std::make_unique<sbkt::SubscriberList<Observer>>();
    auto sa = list->add (&a);
    auto sb = list->add (&b);

    list.reset();

    sa.unsubscribe();
    // sb runs from its destructor at the end of the test; both must be harmless.
    SUCCEED();
}

TEST (SubscriberList, ExceptIsSkippedAndTheOthersAreCalledInOrderOfFirstAddition)
{
    std::vector<std::string> calls;
    Observer a ("a", &calls), b ("b", &calls), c ("c", &calls);
    sbkt::SubscriberList<Observer> list;

    auto sa = list.add (&a);
    auto sb = list.add (&b);
    auto sc = list.add (&c);
    auto sa2 = list.add (&a); // a second add keeps a's place

    list.call (recordCall, &b);
    EXPECT_EQ (calls, (std::vector<std::string> { "a", "c" }));
}

TEST (SubscriberList, ObserversMayLeaveOrJoinDuringACall)
{
    std::vector<std::string> calls;
    sbkt::SubscriberList<Observer> list;

    Observer first ("first", &calls);
    auto victim = std::make_unique<Observer> ("victim", &calls);
    Observer quitter ("quitter", &calls);
    Observer last ("last", &calls);

    // Declared after the observers and the list, so the subscriptions are destroyed first and
    // never outlive what they refer to. They are named up front because the hooks capture them by
    // reference.
    sbkt::Subscription victimSubscription, quitterSubscription;
    std::vector<std::unique_ptr<Observer>> joiners;
    std::vector<sbkt::Subscription> joinerSubscriptions;

    auto firstSubscription = list.add (&first);
    victimSubscription = list.add (victim.get());
    quitterSubscription = list.add (&quitter);
    auto lastSubscription = list.add (&last);

    // The first observer destroys another one (its subscription goes with it) and adds enough
    // new observers to make the vector reallocate under the walk.
    first.onCall = [&] {
        // The subscription has to go before the observer it points to; the walk then finds the
        // entry gone and does not touch the destroyed object.
        victimSubscription.unsubscribe();
        victim.reset();

        for (int i = 0; i < 64; ++i)
        {
            joiners.push_back (std::make_unique<Observer> ("joiner", &calls));
            joinerSubscriptions.push_back (list.add (joiners.back().get()));
        }
    };
    quitter.onCall = [&] { quitterSubscription.unsubscribe(); };

    list.call (recordCall);
    // The victim is missing because it left before its turn, and the 64 joiners are missing
    // because a call reaches only those present when it began.
    EXPECT_EQ (calls, (std::vector<std::string> { "first", "quitter", "last" }));

    // Without this the next call would add another 64 observers.
    first.onCall = nullptr;
    calls.clear();
    list.call (recordCall);
    // First, last and the 64 joiners make 66; the joiners were appended, so "last" moves up to
    // second place.
    ASSERT_EQ (calls.size(), 66u);
    EXPECT_EQ (calls.front(), "first");
    EXPECT_EQ (calls[1], "last");
    EXPECT_EQ (quitter.count, 1);
}

TEST (SubscriberList, AnObserverThatLeavesAndRejoinsDuringACallWaitsForTheNextCall)
{
    // A few observers and more than fit the snapshot kept on the stack.
    for (const int size : { 5, 40 })
    {
        SCOPED_TRACE (size);
        std::vector<std::string> calls;
        sbkt::SubscriberList<Observer> list;
        std::vector<std::unique_ptr<Observer>> observers;
        std::vector<sbkt::Subscription> subscriptions;

        for (int i = 0; i < size; ++i)
        {
            observers.push_back (std::make_unique<Observer> (std::to_string (i), &calls));
            subscriptions.push_back (list.add (observers.back().get()));
        }

        // The third observer sends the first and the last away and takes the last back at once.
        auto& last = *observers.back();
        observers[2]->onCall = [&] {
            subscriptions.front().unsubscribe();
            subscriptions.back().unsubscribe();
            subscriptions.back() = list.add (&last);
        };

        list.call (recordCall);
        // With five observers the first call logs 0, 1, 2, 3: observer 0 was reached before it was
        // removed, while observer 4 lost its place in this walk by leaving, even though it
        // rejoined. The second call logs 1, 2, 3, 4.
        EXPECT_EQ (calls.size(), static_cast<size_t> (size - 1));
        EXPECT_EQ (calls.front(), "0");
        EXPECT_EQ (calls.back(), std::to_string (size - 2));
        EXPECT_EQ (last.count, 0);

        observers[2]->onCall = nullptr;
        calls.clear();
        list.call (recordCall);
        EXPECT_EQ (calls.size(), static_cast<size_t> (size - 1));
        EXPECT_EQ (calls.front(), "1");
        EXPECT_EQ (calls.back(), std::to_string (size - 1));
    }
}

TEST (SubscriberList, ALongListCalledAgainFromInsideACallWalksBothWholly)
{
    // Longer than the stack's snapshot, so that both walks keep theirs on the heap, and the
    // outer one goes on after the inner one has finished with its own.
    std::vector<std::string> calls;
    sbkt::SubscriberList<Observer> list;
    std::vector<std::unique_ptr<Observer>> observers;
    std::vector<sbkt::Subscription> subscriptions;

    for (int i = 0; i < 24; ++i)
    {
        observers.push_back (std::make_unique<Observer> (std::to_string (i), &calls));
        subscriptions.push_back (list.add (observers.back().get()));
    }

    auto nested = false;
    observers[3]->onCall = [&] {
        // The inner walk records directly instead of using recordCall, so it does not run the
        // hooks again.
        if (! std::exchange (nested, true))
            list.call ([] (Observer& o) { o.record ("'"); });
    };

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        calls.clear();
        nested = false;
        list.call (recordCall);

        // The outer walk logs 0 to 3 at indices 0 to 3, the inner one fills 4 to 27 with its 24
        // entries, and the outer one resumes with "4" at 28, giving 24 + 24 = 48.
        ASSERT_EQ (calls.size(), 48u);
        EXPECT_EQ (calls[3], "3");
        EXPECT_EQ (calls[4], "0'");
        EXPECT_EQ (calls[27], "23'");
        EXPECT_EQ (calls[28], "4");
        EXPECT_EQ (calls.back(), "23");
    }
}

TEST (SubscriberList, ALoneObserverMayUnsubscribeItselfDuringACall)
{
    sbkt::SubscriberList<Observer> list;
    Observer a ("a");
    sbkt::Subscription subscription = list.add (&a);
    a.onCall = [&] { subscription.unsubscribe(); };

    list.call (recordCall);
    list.call (recordCall);
    EXPECT_EQ (a.count, 1);
    EXPECT_EQ (list.size(), 0u);
}

TEST (SubscriberList, MovedSubscriptionRunsOnce)
{
    sbkt::SubscriberList<Observer> list;
    Observer a ("a");

    sbkt::Subscription target;
    {
        auto source = list.add (&a);
        target = std::move (source);
    }
    // The moved-from source has been destroyed by now, and the entry survives because ownership
    // passed to target.
    EXPECT_EQ (list.size(), 1u);

    sbkt::Subscription moved (std::move (target));
    EXPECT_TRUE (target.isEmpty());
    moved.unsubscribe();
    EXPECT_EQ (list.size(), 0u);
}

//==============================================================================
TEST (AsyncSubscriberList, CallsMadeBeforeDeliveryArriveInOrderInOneDelivery)
{
    std::vector<std::string> calls;
    kdsp::AsyncSubscriberList<Observer> list;
    Observer a ("a", &calls), b ("b", &calls);
    auto sa = list.add (&a);
    auto sb = list.add (&b);

    bool markerPosted = false;
    for (const auto* n : { "1", "2", "3" })
    {
        // The label is copied into the function because delivery happens after the loop has ended;
        // the log and the marker flag outlive the delivery and are captured by reference.
        list.callAsync ([&, n = std::string (n)] (Observer& o) {
            o.record (n);

            // Anything posted from inside the delivery runs after it: the marker shows where
            // the delivery ended.
            if (! markerPosted)
            {
                markerPosted = true;
                juce::MessageManager::callAsync ([&] { calls.push_back ("end"); });
            }
        },
                        n == std::string ("2") ? &b : nullptr);
    }

    // Even on the message thread the call waits for the delivery.
    EXPECT_TRUE (calls.empty());

    // Five records plus the marker make six: "2" excludes b, so it yields only "a2". Had the three
    // calls been delivered separately, "end" could have landed before the later entries.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return calls.size() == 6; }));
    EXPECT_EQ (calls, (std::vector<std::string> { "a1", "b1", "a2", "a3", "b3", "end" }));
}

TEST (AsyncSubscriberList, DestroyedListDeliversNothing)
{
    Observer a ("a");
    auto list = std::make_unique<kdsp::AsyncSubscriberList<Observer>>();
    auto sa = list->add (&a);
    list->callAsync (recordCall);
    list.reset();

    // Pumping gives a message still queued from the destroyed list its chance to run, so the zero
    // count below means something.
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    EXPECT_EQ (a.count, 0);
}

TEST (AsyncSubscriberList, ObserverGoneBeforeDeliveryIsNotCalled)
{
    kdsp::AsyncSubscriberList<Observer> list;
    Observer stays ("stays");
    auto keep = list.add (&stays);

    {
        // The subscription is declared after its observer and so is destroyed first, taking the
        // entry off the list while the call is still pending.
        Observer leaves ("leaves");
        auto subscription = list.add (&leaves);
        list.callAsync (recordCall);
    }

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return stays.count == 1; }));
    EXPECT_EQ (list.size(), 1u);
}
