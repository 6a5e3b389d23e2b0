// The event pump as the main loop's waiter, on SDL's dummy video driver and the real clock: the loop sleeps in
// SDL's wait until the next due time or until something wakes it.
#include "Platform/UI/EventPump.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Window.h"
#include "Support/SleepingThread.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace platform;

namespace {

class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        window = std::make_shared<Window>(false);
        if (window->isOffscreen())
            GTEST_SKIP() << "no SDL video driver";
        pump = std::make_unique<EventPump>(*window, EventPump::Handlers{});
        // The window's first drawing and whatever SDL queued on opening it.
        RunLoop::main().runPending();
        pump->poll();
        RunLoop::main().addPump(this, [this] {
            loopThread = ::gettid();
            ++turns;
        });
    }
    void TearDown() override
    {
        RunLoop::main().removePumps(this);
        RunLoop::main().cancelAll(this);
        pump.reset();
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::shared_ptr<Window> window;
    std::unique_ptr<EventPump> pump;
    std::atomic<int> turns{0};
    std::atomic<pid_t> loopThread{0};
};

// With nothing due for 0.2 s the loop sleeps through in one wait: a waiter that polled would turn it every few ms.
TEST_F(EventPumpTest, NothingDueIsOneWait)
{
    double start = Clock::monotonic();
    RunLoop::main().runFor(0.2);
    EXPECT_GE(Clock::monotonic() - start, 0.2);
    EXPECT_LE(turns, 5);
}

// Nothing due for 10 s: a post from another thread, made once the loop has turned and is asleep in SDL's wait,
// ends the wait at once.
TEST_F(EventPumpTest, APostFromAnotherThreadEndsTheWait)
{
    RunLoop& loop = RunLoop::main();
    bool gaveUp = false;
    loop.performAfter(this, "give up", 10, [&] {
        gaveUp = true;
        loop.stop();
    });
    std::thread poster([&] {
        while (turns == 0)
            std::this_thread::yield();
        waitUntilSleeping(loopThread);
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    poster.join();
    EXPECT_FALSE(gaveUp);
}

} // namespace
