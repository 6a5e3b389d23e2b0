#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace platform {

namespace {
std::atomic<std::thread::id> g_mainThread{};
}

// Sleeps on a condition variable; on a manual clock it moves the clock instead (virtual time).
class RunLoop::ConditionWaiter : public RunLoopWaiter {
public:
    void waitUntil(double deadline) override
    {
        if (deadline >= 0 && Clock::isManual()) {
            Clock::advanceTo(deadline);
            return;
        }
        std::unique_lock lock(m_mutex);
        if (deadline < 0) {
            m_cv.wait(lock, [this] { return m_woken; });
        } else {
            // At most a day per wait: a far deadline would overflow the clock's time point; the loop asks again.
            double wait = std::min(deadline - Clock::monotonic(), 86400.0);
            if (wait > 0)
                m_cv.wait_for(lock, std::chrono::duration<double>(wait), [this] { return m_woken; });
        }
        m_woken = false;
    }
    void wake() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_woken = false;
};

// What a timer holds of its loop. The loop cuts it (under its mutex) before it goes, so a timer that is using
// the loop keeps it until done, and one that comes later finds no loop.
struct RunLoopLink {
    std::mutex mutex;
    RunLoop* loop = nullptr;
};

struct RunLoop::Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
};

RunLoop& RunLoop::main()
{
    static RunLoop loop;
    std::thread::id none{};
    g_mainThread.compare_exchange_strong(none, std::this_thread::get_id());
    return loop;
}

RunLoop& RunLoop::current()
{
    if (isMainThread())
        return main();
    thread_local RunLoop loop;
    return loop;
}

bool RunLoop::isMainThread()
{
    std::thread::id id = g_mainThread.load();
    if (id == std::thread::id{}) {
        main();
        id = g_mainThread.load();
    }
    return id == std::this_thread::get_id();
}

void RunLoop::bindMainToCurrentThread()
{
    g_mainThread = std::this_thread::get_id();
    main().m_owner = std::this_thread::get_id();
}

RunLoop::RunLoop()
    : m_link(std::make_shared<RunLoopLink>())
    , m_ownWaiter(std::make_unique<ConditionWaiter>())
    , m_owner(std::this_thread::get_id())
{
    m_link->loop = this;
}

RunLoop::~RunLoop()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->loop = nullptr;
    }
    shutdown();
}

void Timer::invalidate()
{
    std::lock_guard lock(m_loop->mutex);
    if (m_loop->loop)
        m_loop->loop->removeTimer(m_id);
}

bool Timer::isValid() const
{
    std::lock_guard lock(m_loop->mutex);
    return m_loop->loop && m_loop->loop->timerAlive(m_id);
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Function fn)
{
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        uint64_t id = m_nextTimerId++;
        m_liveTimers.push_back(id);
        timer.reset(new Timer(m_link, id, interval));
    }
    Entry e;
    e.fn = std::move(fn);
    e.interval = repeats ? std::max(interval, 1e-4) : 0.0;
    e.timerId = timer->m_id;
    insert(Clock::monotonic() + std::max(interval, 0.0), std::move(e));
    return timer;
}

void RunLoop::removeTimer(uint64_t id)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_liveTimers, id);
    std::erase_if(m_entries, [id](const auto& kv) { return kv.second.timerId == id; });
}

bool RunLoop::timerAlive(uint64_t id) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_liveTimers.begin(), m_liveTimers.end(), id) != m_liveTimers.end();
}

void RunLoop::performAfter(const void* target, std::string selector, double delay, Function fn)
{
    Entry e;
    e.target = target;
    e.selector = std::move(selector);
    e.fn = std::move(fn);
    insert(Clock::monotonic() + std::max(delay, 0.0), std::move(e));
}

void RunLoop::insert(double due, Entry entry)
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.emplace(Key{due, m_nextSeq++}, std::move(entry));
    }
    wakeWaiter();
}

void RunLoop::cancelPrevious(const void* target, std::string_view selector)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const auto& kv) {
        return kv.second.timerId == 0 && kv.second.target == target && kv.second.selector == selector;
    });
}

void RunLoop::cancelAll(const void* target)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const auto& kv) { return kv.second.timerId == 0 && kv.second.target == target; });
}

bool RunLoop::hasPending(const void* target, std::string_view selector) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& kv) {
        return kv.second.timerId == 0 && kv.second.target == target && kv.second.selector == selector;
    });
}

void RunLoop::post(Function fn)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return;
        m_posted.push_back(std::move(fn));
    }
    m_workCv.notify_all();
    wakeWaiter();
}

bool RunLoop::postAndWait(Function fn)
{
    if (std::this_thread::get_id() == m_owner) {
        fn();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    auto wrapped = [waiter, fn = std::move(fn)] {
        fn();
        std::lock_guard lock(waiter->mutex);
        waiter->ran = true;
        waiter->done = true;
        waiter->cv.notify_all();
    };
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return false;
        m_posted.push_back(std::move(wrapped));
        m_waiters.push_back(waiter);
    }
    wakeWaiter();
    std::unique_lock lock(waiter->mutex);
    waiter->cv.wait(lock, [&] { return waiter->done; });
    bool ran = waiter->ran;
    lock.unlock();
    {
        std::lock_guard l2(m_mutex);
        std::erase(m_waiters, waiter);
    }
    return ran;
}

void RunLoop::shutdown()
{
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
        m_posted.clear();
        m_entries.clear();
        m_liveTimers.clear();
        waiters.swap(m_waiters);
    }
    // Released waiters return false: their work never ran.
    for (auto& w : waiters) {
        std::lock_guard lock(w->mutex);
        w->done = true;
        w->cv.notify_all();
    }
    wakeWaiter();
}

void RunLoop::addPump(const void* owner, Function fn)
{
    std::lock_guard lock(m_mutex);
    m_pumps.emplace_back(owner, std::move(fn));
}

void RunLoop::removePumps(const void* owner)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_pumps, [owner](const auto& p) { return p.first == owner; });
}

bool RunLoop::hasPumps() const
{
    std::lock_guard lock(m_mutex);
    return !m_pumps.empty();
}

void RunLoop::setWaiter(RunLoopWaiter* waiter)
{
    std::lock_guard lock(m_waiterMutex);
    m_waiter = waiter;
}

RunLoopWaiter& RunLoop::waiter()
{
    std::lock_guard lock(m_waiterMutex);
    return m_waiter ? *m_waiter : *m_ownWaiter;
}

void RunLoop::wakeWaiter()
{
    if (m_runner.load() == std::this_thread::get_id())
        return;
    wakeUp();
}

void RunLoop::runPumps()
{
    std::vector<std::pair<const void*, Function>> pumps;
    {
        std::lock_guard lock(m_mutex);
        pumps = m_pumps;
    }
    for (auto& p : pumps)
        p.second();
}

bool RunLoop::drainPosted()
{
    bool any = false;
    for (;;) {
        Function fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty())
                break;
            fn = std::move(m_posted.front());
            m_posted.pop_front();
        }
        any = true;
        fn();
    }
    return any;
}

bool RunLoop::fireOneDue(double upTo)
{
    Entry entry;
    double due;
    {
        std::lock_guard lock(m_mutex);
        if (m_entries.empty() || m_entries.begin()->first.first > upTo)
            return false;
        auto it = m_entries.begin();
        due = it->first.first;
        // A call posted meanwhile (work outside the loop handing over its result) runs before the clock
        // moves on: the caller drains it and comes back.
        if (Clock::isManual() && due > Clock::monotonic() && !m_posted.empty())
            return true;
        entry = std::move(it->second);
        m_entries.erase(it);
        if (entry.timerId != 0 && entry.interval <= 0)
            std::erase(m_liveTimers, entry.timerId);
    }
    if (Clock::isManual())
        Clock::advanceTo(due);
    entry.fn();
    if (entry.timerId != 0 && entry.interval > 0) {
        // Next fire keeps the rhythm but skips every tick that a stall (this handler included) swallowed.
        std::lock_guard lock(m_mutex);
        if (std::find(m_liveTimers.begin(), m_liveTimers.end(), entry.timerId) != m_liveTimers.end()) {
            double now = std::max(Clock::monotonic(), due);
            double next = due + entry.interval;
            if (next <= now)
                next = due + entry.interval * (std::floor((now - due) / entry.interval) + 1.0);
            m_entries.emplace(Key{next, m_nextSeq++}, std::move(entry));
        }
    }
    return true;
}

bool RunLoop::runPending()
{
    bool any = drainPosted();
    while (fireOneDue(Clock::monotonic())) {
        any = true;
        drainPosted();
    }
    return any;
}

double RunLoop::nextDueTime() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.empty() ? -1.0 : m_entries.begin()->first.first;
}

void RunLoop::wakeUp()
{
    std::lock_guard lock(m_waiterMutex);
    (m_waiter ? m_waiter : m_ownWaiter.get())->wake();
}

void RunLoop::beginExternalWork()
{
    std::lock_guard lock(m_mutex);
    ++m_externalWork;
}

void RunLoop::endExternalWork()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_externalWork > 0)
            --m_externalWork;
    }
    m_workCv.notify_all();
    wakeWaiter();
}

int RunLoop::externalWork() const
{
    std::lock_guard lock(m_mutex);
    return m_externalWork;
}

void RunLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    wakeWaiter();
}

void RunLoop::run()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
        m_running = true;
    }
    std::thread::id outer = m_runner.exchange(std::this_thread::get_id());
    for (;;) {
        runPumps();
        runPending();
        double deadline;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested || m_shutDown)
                break;
            if (!m_posted.empty())
                continue;
            deadline = m_entries.empty() ? -1.0 : m_entries.begin()->first.first;
            // Virtual time stands still while work outside the loop is under way: its result comes first,
            // so the loop sleeps until it is posted instead of jumping to the next due event.
            if (Clock::isManual() && m_externalWork > 0)
                deadline = -1.0;
        }
        if (deadline >= 0 && deadline <= Clock::monotonic())
            continue;
        // Nothing to do until the next timer or call is due, or something wakes the loop.
        waiter().waitUntil(deadline);
    }
    m_runner = outer;
    std::lock_guard lock(m_mutex);
    m_running = false;
}

void RunLoop::stepUntil(double deadline, const std::function<bool()>* predicate)
{
    std::thread::id outer = m_runner.exchange(std::this_thread::get_id());
    if (!Clock::isManual()) {
        while (Clock::monotonic() < deadline) {
            runPumps();
            runPending();
            if (predicate && (*predicate)())
                break;
            double until;
            {
                std::lock_guard lock(m_mutex);
                if (!m_posted.empty())
                    continue;
                until = m_entries.empty() ? deadline : std::min(deadline, m_entries.begin()->first.first);
            }
            // A predicate can turn true without waking the loop: it is looked at again every few ms.
            if (predicate)
                until = std::min(until, Clock::monotonic() + 0.005);
            if (until > Clock::monotonic())
                waiter().waitUntil(until);
        }
        m_runner = outer;
        return;
    }
    bool met = false;
    for (;;) {
        drainPosted();
        if (predicate && (*predicate)()) {
            met = true;
            break;
        }
        if (predicate && externalWork() > 0) {
            // Waiting for a result: only what is due now runs, and the clock stands still meanwhile.
            if (fireOneDue(Clock::monotonic()))
                continue;
            // A predicate can turn true without a post, so it is looked at again every few ms.
            std::unique_lock lock(m_mutex);
            if (m_posted.empty() && m_externalWork > 0)
                m_workCv.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        if (!fireOneDue(deadline))
            break;
    }
    if (!met) {
        runPumps();
        drainPosted();
        Clock::advanceTo(deadline);
    }
    m_runner = outer;
}

void RunLoop::runFor(double seconds) { stepUntil(Clock::monotonic() + seconds, nullptr); }

bool RunLoop::runUntil(const std::function<bool()>& predicate, double limit)
{
    if (predicate())
        return true;
    stepUntil(Clock::monotonic() + limit, &predicate);
    return predicate();
}

} // namespace platform
