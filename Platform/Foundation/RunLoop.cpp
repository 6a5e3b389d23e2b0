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

RunLoop::RunLoop() : m_owner(std::this_thread::get_id()) { }

RunLoop::~RunLoop() { shutdown(); }

void Timer::invalidate()
{
    if (m_loop)
        m_loop->removeTimer(m_id);
}

bool Timer::isValid() const { return m_loop && m_loop->timerAlive(m_id); }

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Function fn)
{
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        uint64_t id = m_nextTimerId++;
        m_liveTimers.push_back(id);
        timer.reset(new Timer(this, id, interval));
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
    m_cv.notify_all();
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
    m_cv.notify_all();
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
    m_cv.notify_all();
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
    m_cv.notify_all();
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

void RunLoop::wakeUp() { m_cv.notify_all(); }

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
    m_cv.notify_all();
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
    m_cv.notify_all();
}

void RunLoop::run()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
        m_running = true;
    }
    for (;;) {
        runPumps();
        runPending();
        {
            std::unique_lock lock(m_mutex);
            if (m_stopRequested || m_shutDown)
                break;
            if (!m_posted.empty())
                continue;
            double next = m_entries.empty() ? -1.0 : m_entries.begin()->first.first;
            if (Clock::isManual()) {
                // Virtual time: nothing to do now, so jump to the next due event, unless work outside
                // the loop is still under way: then its result comes first.
                if (next >= 0 && m_externalWork == 0) {
                    lock.unlock();
                    Clock::advanceTo(next);
                    continue;
                }
                m_cv.wait_for(lock, std::chrono::milliseconds(m_pumps.empty() ? 50 : 1));
                continue;
            }
            double wait = next < 0 ? 0.25 : std::max(0.0, next - Clock::monotonic());
            if (!m_pumps.empty())
                wait = std::min(wait, 1.0 / 240.0);
            if (wait > 0)
                m_cv.wait_for(lock, std::chrono::duration<double>(wait));
        }
    }
    std::lock_guard lock(m_mutex);
    m_running = false;
}

void RunLoop::stepUntil(double deadline, const std::function<bool()>* predicate)
{
    if (!Clock::isManual()) {
        while (Clock::monotonic() < deadline) {
            runPumps();
            runPending();
            if (predicate && (*predicate)())
                return;
            std::unique_lock lock(m_mutex);
            if (!m_posted.empty())
                continue;
            double next = m_entries.empty() ? deadline : std::min(deadline, m_entries.begin()->first.first);
            double wait = std::min(std::max(0.0, next - Clock::monotonic()), 0.005);
            m_cv.wait_for(lock, std::chrono::duration<double>(wait));
        }
        return;
    }
    for (;;) {
        drainPosted();
        if (predicate && (*predicate)())
            return;
        if (predicate && externalWork() > 0) {
            // Waiting for a result: only what is due now runs, and the clock stands still meanwhile.
            if (fireOneDue(Clock::monotonic()))
                continue;
            std::unique_lock lock(m_mutex);
            if (m_posted.empty() && m_externalWork > 0)
                m_cv.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        if (!fireOneDue(deadline))
            break;
    }
    runPumps();
    drainPosted();
    Clock::advanceTo(deadline);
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
