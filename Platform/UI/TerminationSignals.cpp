#include "Platform/UI/TerminationSignals.h"

#include "Platform/Foundation/RunLoop.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");
struct sigaction g_oldInt;
struct sigaction g_oldTerm;

extern "C" void onTerminationSignal(int signal) { g_caught.store(signal); }
} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    g_caught = 0;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_oldInt);
    sigaction(SIGTERM, &action, &g_oldTerm);
    RunLoop::main().addPump(this, [this] { check(); });
}

TerminationSignals::~TerminationSignals()
{
    RunLoop::main().removePumps(this);
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
}

void TerminationSignals::check()
{
    int signal = g_caught.exchange(0);
    if (signal && m_onSignal)
        m_onSignal(signal);
}

} // namespace platform
