/*
 * Tests a notification center in which handlers are registered per observer address and name, and
 * each post calls them at once, on the posting thread, with an optional object of any type. The
 * tests check what a post still delivers after a handler changes the registrations during that
 * post, and that handlers may post again from inside a post. They also check that threads adding,
 * posting and removing at the same time lose no delivery.
 */
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using platform::Date;
using platform::Notification;
using platform::NotificationCenter;

namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenter center;
    // Names of the handlers in the order they ran, across all the posts of one test.
    std::vector<std::string> calls;
    // Only the addresses are used, to tell observers apart; the values are never read.
    int a = 0, b = 0, c = 0; // observer identities
};

TEST_F(NotificationCenterTest, DeliversByNameWithTheObject)
{
    double started = -1;
    center.addObserver(&a, "started", [&](const Notification& n) {
        if (auto* date = n.objectAs<Date>())
            started = date->seconds;
        calls.push_back("a");
    });
    center.addObserver(&b, "loaded", [&](const Notification& n) {
        EXPECT_FALSE(n.hasObject());
        calls.push_back("b");
    });
    center.post("started", Date{12.5});
    center.post("loaded");
    // A name with no observer is posted without error and calls nothing.
    center.post("nobodyListens", std::string("x"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_DOUBLE_EQ(started, 12.5);

    const void* sender = nullptr;
    center.addObserver(&c, "resumed", [&](const Notification& n) {
        // The object comes back only as the exact type it was posted with, so asking for
        // std::string below yields null.
        auto* p = n.objectAs<const int*>();
        sender = p ? *p : nullptr;
        EXPECT_EQ(n.objectAs<std::string>(), nullptr);
    });
    // The cast makes the stored type const int*, the type the handler asks for.
    center.post("resumed", static_cast<const int*>(&a));
    EXPECT_EQ(sender, &a);
}

TEST_F(NotificationCenterTest, HandlerThatUnsubscribesWhileBeingCalled)
{
    center.addObserver(&a, "n", [&](const Notification&) {
        calls.push_back("a");
        center.removeObserver(&a); // drops this very handler while it runs
    });
    center.addObserver(&b, "n", [&](const Notification&) { calls.push_back("b"); });
    center.post("n");
    center.post("n");
    // The first post still calls b after a removed itself; the second post calls only b.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(NotificationCenterTest, ObserverRemovedByAnEarlierHandlerIsNotCalled)
{
    center.addObserver(&a, "n", [&](const Notification&) {
        calls.push_back("a");
        center.removeObserver(&b);
        center.addObserver(&c, "n", [&](const Notification&) { calls.push_back("c"); });
    });
    center.addObserver(&b, "n", [&](const Notification&) { calls.push_back("b"); });
    center.post("n");
    // b, removed by a during the post, is skipped, and c, added during the post, is not called
    // until the next one.
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    center.removeObserver(&a);
    center.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST_F(NotificationCenterTest, HandlersMayPostAgain)
{
    center.addObserver(&a, "outer", [&](const Notification&) {
        calls.push_back("outer");
        // The inner post is delivered in full before the outer handler returns, so "inner" follows
        // "outer".
        center.post("inner");
    });
    center.addObserver(&a, "inner", [&](const Notification&) { calls.push_back("inner"); });
    center.post("outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));

    // Removing by name leaves a's "outer" handler in place.
    center.removeObserver(&a, "inner");
    center.post("outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer"}));
}

TEST_F(NotificationCenterTest, DeliversOnThePostingThreadAndCopesWithConcurrentChanges)
{
    std::thread::id deliveredOn;
    center.addObserver(&a, "n", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread poster([&] { center.post("n"); });
    std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(deliveredOn, posterId);

    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            int me = t;
            for (int i = 0; i < 500; ++i) {
                center.addObserver(&me, "busy", [&](const Notification&) { ++count; });
                center.post("busy");
                center.removeObserver(&me);
            }
        });
    for (auto& t : threads)
        t.join();
    // Each thread's own handler is registered during its own post, which gives at least 4 × 500
    // calls; handlers of other threads that are registered at that moment add more.
    EXPECT_GE(count.load(), 2000);
}

} // namespace
