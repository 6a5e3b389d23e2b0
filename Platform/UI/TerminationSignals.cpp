#include "Platform/UI/TerminationSignals.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<int> g_caught{0};
std::atomic<int> g_pipeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The one that has the signals, if any.
std::atomic<const TerminationSignals*> g_watching{nullptr};

// Only async-signal-safe calls here: an atomic store and a write.
extern "C" void onTerminationSignal(int signal)
{
    int saved = errno;
    g_caught.store(signal);
    int fd = g_pipeWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
    }
    errno = saved;
}
} // namespace

namespace {
void handleCaught(const std::shared_ptr<std::function<void(int)>>& onSignal)
{
    // Without a handler the signal stays noted for the one set later.
    if (!onSignal || !*onSignal)
        return;
    if (int signal = g_caught.exchange(0))
        (*onSignal)(signal);
}
} // namespace

TerminationSignals::TerminationSignals()
    : m_onSignal(std::make_shared<std::function<void(int)>>())
{
    static_assert(std::size(kSignals) == sizeof m_taken / sizeof m_taken[0]);
    const TerminationSignals* none = nullptr;
    if (!g_watching.compare_exchange_strong(none, this)) {
        log("TerminationSignals: the signals are taken already; this one handles none");
        return;
    }
    m_watching = true;
    g_caught = 0;
    if (pipe2(m_pipe, O_CLOEXEC) != 0) {
        log("TerminationSignals: no pipe (%d); signals are seen at the next turn of the loop", errno);
        m_pipe[0] = m_pipe[1] = -1;
    } else {
        // A full pipe must never block the handler: one byte waiting is enough.
        fcntl(m_pipe[1], F_SETFL, O_NONBLOCK);
        g_pipeWrite = m_pipe[1];
        int readEnd = m_pipe[0];
        std::weak_ptr<std::function<void(int)>> target = m_onSignal;
        m_watcher = std::thread([readEnd, target] {
            char byte = 0;
            for (;;) {
                ssize_t n = read(readEnd, &byte, 1);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0 || byte == 0) // closed, or told to stop
                    return;
                RunLoop::main().post([target] { handleCaught(target.lock()); });
            }
        });
    }
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction previous = {};
        sigaction(kSignals[i], nullptr, &previous);
        m_taken[i] = previous.sa_handler != SIG_IGN;
        if (m_taken[i])
            sigaction(kSignals[i], &action, nullptr);
    }
    if (m_pipe[0] < 0)
        RunLoop::main().addPump(this, [this] { check(); });
}

TerminationSignals::~TerminationSignals()
{
    if (!m_watching)
        return;
    // Ignored until the process exits: its owner is done, and a signal may no longer end it by default.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (m_taken[i])
            sigaction(kSignals[i], &ignore, nullptr);
    RunLoop::main().removePumps(this);
    g_pipeWrite = -1;
    if (m_watcher.joinable()) {
        const char stop = 0;
        while (write(m_pipe[1], &stop, 1) < 0 && (errno == EINTR || errno == EAGAIN)) { }
        m_watcher.join();
    }
    for (int fd : m_pipe)
        if (fd >= 0)
            close(fd);
    g_watching = nullptr;
}

void TerminationSignals::setHandler(std::function<void(int)> onSignal)
{
    *m_onSignal = std::move(onSignal);
    // One caught while there was none is handled now, on the loop.
    if (m_watching && g_caught.load() != 0) {
        std::weak_ptr<std::function<void(int)>> target = m_onSignal;
        RunLoop::main().post([target] { handleCaught(target.lock()); });
    }
}

void TerminationSignals::check()
{
    if (m_watching)
        handleCaught(m_onSignal);
}

} // namespace platform
