#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Clock.h"
#include "Support/SleepingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::Clock;
using platform::RunLoop;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::useManual(); }
    RunLoop loop;
    std::vector<std::string> fired;
};

TEST_F(RunLoopTest, DelayedCallsFireByDueTimeAndFifoOnTies)
{
    int a = 0, b = 0;
    loop.performAfter(&a, "x", 2.0, [&] { fired.push_back("a2"); });
    loop.performAfter(&b, "y", 1.0, [&] { fired.push_back("b1"); });
    loop.performAfter(&a, "z", 1.0, [&] { fired.push_back("a1"); });
    loop.runFor(0.5);
    EXPECT_TRUE(fired.empty());
    loop.runFor(2.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"b1", "a1", "a2"}));
    EXPECT_DOUBLE_EQ(Clock::monotonic(), 2.5);
}

TEST_F(RunLoopTest, CancelOneKeyAndAllKeysOfTarget)
{
    int a = 0, b = 0;
    loop.performAfter(&a, "appLoop", 1.0, [&] { fired.push_back("a.appLoop"); });
    loop.performAfter(&a, "other", 1.0, [&] { fired.push_back("a.other"); });
    loop.performAfter(&b, "appLoop", 1.0, [&] { fired.push_back("b.appLoop"); });
    loop.cancelPrevious(&a, "appLoop");
    EXPECT_FALSE(loop.hasPending(&a, "appLoop"));
    EXPECT_TRUE(loop.hasPending(&a, "other"));
    loop.runFor(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"a.other", "b.appLoop"}));

    fired.clear();
    loop.performAfter(&a, "p", 1.0, [&] { fired.push_back("p"); });
    loop.performAfter(&a, "q", 1.0, [&] { fired.push_back("q"); });
    loop.performAfter(&b, "r", 1.0, [&] { fired.push_back("r"); });
    loop.cancelAll(&a);
    loop.runFor(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"r"}));
}

TEST_F(RunLoopTest, CallCancelledByAnEarlierCallNeverFires)
{
    int a = 0;
    loop.performAfter(&a, "first", 1.0, [&] {
        fired.push_back("first");
        loop.cancelPrevious(&a, "second");
    });
    loop.performAfter(&a, "second", 1.0, [&] { fired.push_back("second"); });
    loop.runFor(5);
    EXPECT_EQ(fired, (std::vector<std::string>{"first"}));
}

TEST_F(RunLoopTest, RepeatingTimerSkipsTicksAfterAStall)
{
    std::vector<double> times;
    auto timer = loop.scheduleTimer(0.5, true, [&] {
        times.push_back(Clock::monotonic());
        if (times.size() == 2)
            Clock::advance(2.2); // the handler stalls the thread
    });
    loop.runFor(4.0);
    // 0.5, 1.0 (stalls until 3.2), then once at 3.5 and on rhythm: no burst of the swallowed ticks.
    EXPECT_EQ(times, (std::vector<double>{0.5, 1.0, 3.5, 4.0}));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    loop.runFor(2.0);
    EXPECT_EQ(times.size(), 4u);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnce)
{
    int count = 0;
    auto timer = loop.scheduleTimer(1.0, false, [&] { ++count; });
    EXPECT_TRUE(timer->isValid());
    loop.runFor(3);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(timer->isValid());
}

// A thread's loop ends with the thread; a timer made on it and kept longer is then simply invalid. (The loop is
// on the heap so that a use after its end is one the address sanitizer sees.)
TEST_F(RunLoopTest, ATimerOutlivesTheLoopOfItsThread)
{
    std::shared_ptr<platform::Timer> timer;
    std::thread([&timer] {
        auto threadLoop = std::make_unique<RunLoop>();
        timer = threadLoop->scheduleTimer(1.0, true, [] {});
    }).join();
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->isValid());
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, PostAndWaitFromAnotherThread)
{
    std::atomic<bool> done{false};
    int value = 0;
    std::thread worker([&] {
        bool ran = loop.postAndWait([&] { value = 42; });
        EXPECT_TRUE(ran);
        done = true;
    });
    while (!done) {
        loop.runPending();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(value, 42);
}

TEST_F(RunLoopTest, PostAndWaitOnOwnThreadRunsAtOnceAndNeverBlocksAfterShutdown)
{
    int value = 0;
    EXPECT_TRUE(loop.postAndWait([&] { value = 1; }));
    EXPECT_EQ(value, 1);

    std::atomic<bool> returned{false};
    std::atomic<bool> ran{true};
    std::thread worker([&] {
        ran = loop.postAndWait([&] { value = 2; });
        returned = true;
    });
    // The loop never runs the call; shutting down releases the waiter.
    while (!returned) {
        loop.shutdown();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(value, 1);
}

TEST_F(RunLoopTest, VirtualTimeRunJumpsOverIdleSpans)
{
    int a = 0;
    loop.performAfter(&a, "late", 3 * 24 * 3600.0, [&] {
        fired.push_back("late");
        loop.stop();
    });
    loop.run(); // returns at once in wall time: the three days are skipped
    EXPECT_EQ(fired, (std::vector<std::string>{"late"}));
    EXPECT_DOUBLE_EQ(Clock::monotonic(), 3 * 24 * 3600.0);
}

TEST_F(RunLoopTest, RunUntilStopsWhenPredicateHolds)
{
    int ticks = 0;
    auto timer = loop.scheduleTimer(0.1, true, [&] { ++ticks; });
    EXPECT_TRUE(loop.runUntil([&] { return ticks == 5; }, 10));
    EXPECT_NEAR(Clock::monotonic(), 0.5, 1e-9);
    EXPECT_FALSE(loop.runUntil([] { return false; }, 1));
    EXPECT_NEAR(Clock::monotonic(), 1.5, 1e-9);
}

TEST_F(RunLoopTest, AResultHandedOverJustAsOutsideWorkEndsComesBeforeTheClockMovesOn)
{
    // The worker posts its result and ends its work between two looks of the waiting loop; a timer is
    // due later. The result must still be seen at the time the work ended, not after the timer's jump.
    auto timer = loop.scheduleTimer(1.0 / 60, true, [&] { fired.push_back("tick"); });
    bool done = false;
    int looks = 0;
    loop.beginExternalWork();
    EXPECT_TRUE(loop.runUntil(
        [&] {
            // The first look is before the wait begins; the hand-over falls just after the wait's first look.
            if (++looks == 2) {
                loop.post([&] { done = true; });
                loop.endExternalWork();
            }
            return done;
        },
        10));
    EXPECT_DOUBLE_EQ(Clock::monotonic(), 0.0);
    EXPECT_TRUE(fired.empty());
}

// Sleeps on the manual clock by moving it, and notes every wait's deadline. An event (something posted
// from outside, as input is) can arrive at a set time, cutting the wait it falls in short.
class CountingWaiter : public platform::RunLoopWaiter {
public:
    explicit CountingWaiter(RunLoop& loop)
        : m_loop(loop)
    {
    }
    void waitUntil(double deadline) override
    {
        deadlines.push_back(deadline);
        if (!events.empty() && (deadline < 0 || events.front().first < deadline)) {
            Clock::advanceTo(events.front().first);
            m_loop.post(std::move(events.front().second));
            events.erase(events.begin());
            return;
        }
        if (deadline < 0) { // nothing will ever come: end the run rather than hang the test
            ADD_FAILURE() << "waiting for ever";
            m_loop.stop();
            return;
        }
        Clock::advanceTo(deadline);
    }
    void wake() override { }

    std::vector<double> deadlines;
    std::vector<std::pair<double, RunLoop::Function>> events;

private:
    RunLoop& m_loop;
};

TEST_F(RunLoopTest, RunWaitsOncePerDueTimerCallOrEventAndNeverPolls)
{
    CountingWaiter waiter(loop);
    loop.setWaiter(&waiter);
    int a = 0;
    auto timer = loop.scheduleTimer(0.25, true, [&] { fired.push_back("tick"); });
    loop.performAfter(&a, "call", 0.6, [&] { fired.push_back("call"); });
    loop.performAfter(&a, "stop", 1.1, [&] { loop.stop(); });
    waiter.events.emplace_back(0.4, [&] { fired.push_back("tap"); });
    loop.run();
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "tap", "tick", "call", "tick", "tick"}));
    // One wait up to each due time; the tap ended the second early and the loop slept again for the rest.
    EXPECT_EQ(waiter.deadlines, (std::vector<double>{0.25, 0.5, 0.5, 0.6, 0.75, 1.0, 1.1}));

    // With nothing scheduled the loop sleeps without a deadline until something comes.
    timer->invalidate();
    waiter.deadlines.clear();
    waiter.events.emplace_back(5.0, [&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(waiter.deadlines, (std::vector<double>{-1.0}));
    loop.setWaiter(nullptr);
}

// The loop's own waiter, on the real clock. With nothing due for 0.2 s the loop sleeps through in one wait
// (a waiter that polled would turn it every few ms), a post from another thread ends a long wait at once, and
// with nothing due at all it sleeps until that post.
TEST_F(RunLoopTest, TheOwnWaiterSleepsInOneWaitAndAPostFromAnotherThreadWakesIt)
{
    Clock::useReal();
    std::atomic<int> turns{0};
    std::atomic<pid_t> loopThread{0};
    loop.addPump(this, [&] {
        loopThread = ::gettid();
        ++turns;
    });
    double start = Clock::monotonic();
    loop.runFor(0.2);
    EXPECT_GE(Clock::monotonic() - start, 0.2);
    EXPECT_LE(turns, 5);

    // Nothing due for 10 s: the post, made once the loop has turned and is asleep in its wait, ends the wait.
    bool gaveUp = false;
    loop.performAfter(this, "give up", 10, [&] {
        gaveUp = true;
        loop.stop();
    });
    turns = 0;
    std::thread poster([&] {
        while (turns == 0)
            std::this_thread::yield();
        waitUntilSleeping(loopThread);
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    poster.join();
    EXPECT_FALSE(gaveUp);
    loop.cancelAll(this);

    // Nothing due: asleep, the loop stays so for 0.1 s until the post.
    turns = 0;
    int turnsAsleep = 0;
    std::thread idlePoster([&] {
        while (turns == 0)
            std::this_thread::yield();
        waitUntilSleeping(loopThread);
        turnsAsleep = turns;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    idlePoster.join();
    EXPECT_LE(turns - turnsAsleep, 1);
    loop.removePumps(this);
}

TEST(ClockTest, WallTimeIsSecondsSinceReferenceDate)
{
    Clock::useReal();
    // 2020-01-01 is 599616000 s after 2001-01-01; the wall clock is past it.
    EXPECT_GT(Clock::now(), 599616000.0);
    // 2001-01-01 00:00 UTC is 978307200 s of Unix time.
    auto unixNow = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    double before = unixNow();
    double now = Clock::now();
    double after = unixNow();
    EXPECT_GE(now, before - 978307200.0);
    EXPECT_LE(now, after - 978307200.0);
    Clock::useManual(1000.0);
    Clock::advance(5);
    EXPECT_DOUBLE_EQ(Clock::now(), 1005.0);
    EXPECT_DOUBLE_EQ(Clock::monotonic(), 5.0);
    Clock::advanceTo(1.0); // never backwards
    EXPECT_DOUBLE_EQ(Clock::monotonic(), 5.0);
    Clock::useReal();
}

} // namespace
