#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class RunLoop;
struct RunLoopLink;

// A one-shot or repeating timer on a run loop. Invalidating it (or dropping the loop) stops it for good. It may
// outlive its loop (a thread's loop ends with the thread): it reaches the loop through a link that the loop cuts
// when it goes, and is then simply invalid.
class Timer {
public:
    void invalidate();
    bool isValid() const;
    double interval() const { return m_interval; }

private:
    friend class RunLoop;
    Timer(std::shared_ptr<RunLoopLink> loop, uint64_t id, double interval)
        : m_loop(std::move(loop))
        , m_id(id)
        , m_interval(interval)
    {
    }
    std::shared_ptr<RunLoopLink> m_loop;
    uint64_t m_id;
    double m_interval;
};

// How a run loop sleeps when nothing is due. The loop's own waiter is a condition wait; the on-screen
// event pump waits in SDL instead, so that input wakes the loop as well.
class RunLoopWaiter {
public:
    virtual ~RunLoopWaiter() = default;
    // Sleeps until the monotonic time `deadline` (with none when negative) or until wake(). On a manual
    // clock sleeping means moving the clock to the deadline.
    virtual void waitUntil(double deadline) = 0;
    // From any thread. A wake that comes before the wait makes the next wait return at once.
    virtual void wake() = 0;
};

// The scheduler of one thread: timers, delayed calls keyed by target and selector name, and functions
// posted from any thread. Times come from Clock::monotonic(), so a manual clock makes everything exact:
// runFor() and runUntil() fire what is due in order without sleeping, and run() in virtual time jumps
// straight to the next due event whenever nothing else is pending. run() never polls: between turns it
// sleeps in its waiter until the next timer or delayed call is due or something wakes it.
class RunLoop {
public:
    using Function = std::function<void()>;

    // The main thread's loop. The first thread that asks (or calls bindMainToCurrentThread) owns it.
    static RunLoop& main();
    // The calling thread's own loop (the main loop on the main thread).
    static RunLoop& current();
    static bool isMainThread();
    // Makes the calling thread the main thread (the app and test fixtures call this first).
    static void bindMainToCurrentThread();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Timers. A repeating timer fires every `interval` seconds; after a stall it fires once and then
    // keeps its rhythm from then on, never in a burst.
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Function fn);

    // Delayed calls keyed by (target, selector). Ordered by due time, first-in first-out on ties.
    void performAfter(const void* target, std::string selector, double delay, Function fn);
    void cancelPrevious(const void* target, std::string_view selector);
    void cancelAll(const void* target);
    bool hasPending(const void* target, std::string_view selector) const;

    // From any thread. postAndWait runs `fn` at once on the loop's own thread; elsewhere it waits
    // until the loop has run it, or returns false without running it once the loop has shut down.
    void post(Function fn);
    bool postAndWait(Function fn);

    // Called on every turn of the loop (event pumps, redraws). Removed by owner. A pump runs when the
    // loop wakes, never on a clock of its own.
    void addPump(const void* owner, Function fn);
    void removePumps(const void* owner);
    bool hasPumps() const;

    // Replaces the loop's condition wait with `waiter` (null gives it back). The owner of a waiter
    // resets it before going away.
    void setWaiter(RunLoopWaiter* waiter);

    // Work done outside the loop whose result will be posted to it (a network exchange). While any is
    // under way, virtual time stands still: run() and runUntil() wait for its result instead of skipping
    // ahead, so a reply arrives at the same virtual moment however long it takes. runFor() still moves
    // the clock by what it is told. Any thread; every begin is matched by one end, after the post.
    void beginExternalWork();
    void endExternalWork();
    int externalWork() const;

    // Runs until stop(). In virtual time (manual clock) idle spans are skipped.
    void run();
    void stop();
    bool isRunning() const { return m_running; }
    // Releases every waiter and refuses further postAndWait calls; pending work is dropped.
    void shutdown();

    // Runs the loop for `seconds` of monotonic time. With the manual clock: fires everything due in
    // order, moving the clock to each due time, and ends with the clock `seconds` later.
    void runFor(double seconds);
    // Runs until `predicate` holds or `limit` seconds have passed; answers the predicate.
    bool runUntil(const std::function<bool()>& predicate, double limit);
    // Runs posted functions and whatever is due now; answers whether anything ran.
    bool runPending();

    // Monotonic time of the next due timer or call, or a negative number when none.
    double nextDueTime() const;
    void wakeUp();

private:
    friend class Timer;
    struct Entry {
        const void* target = nullptr;
        std::string selector;
        Function fn;
        double interval = 0; // > 0: a repeating timer
        uint64_t timerId = 0;
    };
    using Key = std::pair<double, uint64_t>;

    void insert(double due, Entry entry);
    bool fireOneDue(double upTo);
    bool drainPosted();
    void runPumps();
    void removeTimer(uint64_t id);
    bool timerAlive(uint64_t id) const;
    void stepUntil(double deadline, const std::function<bool()>* predicate);

    class ConditionWaiter;
    RunLoopWaiter& waiter();
    // Wakes a wait in progress; a no-op on the loop's own thread, which is not waiting while it runs.
    void wakeWaiter();

    // Shared with this loop's timers; cut first thing when the loop goes.
    std::shared_ptr<RunLoopLink> m_link;
    mutable std::mutex m_mutex;
    std::unique_ptr<ConditionWaiter> m_ownWaiter;
    std::mutex m_waiterMutex;
    RunLoopWaiter* m_waiter = nullptr;
    std::map<Key, Entry> m_entries;
    uint64_t m_nextSeq = 1;
    uint64_t m_nextTimerId = 1;
    std::vector<uint64_t> m_liveTimers;
    std::deque<Function> m_posted;
    std::vector<std::pair<const void*, Function>> m_pumps;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_shutDown = false;
    int m_externalWork = 0;
    // Signalled by posts and by the end of outside work, for waits that must not move a manual clock.
    std::condition_variable m_workCv;
    std::thread::id m_owner;
    // The thread inside run() or runFor() now: it is not waiting, so it needs no waking.
    std::atomic<std::thread::id> m_runner{};
    struct Waiter;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
};

} // namespace platform
