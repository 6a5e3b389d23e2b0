#include "Platform/Foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {
std::atomic<bool> g_manual{false};
std::atomic<double> g_manualMono{0.0};
std::atomic<double> g_manualWallStart{0.0};
} // namespace

double Clock::now()
{
    if (g_manual.load())
        return g_manualWallStart.load() + g_manualMono.load();
    using namespace std::chrono;
    double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return unix - kReferenceDateOffset;
}

double Clock::monotonic()
{
    if (g_manual.load())
        return g_manualMono.load();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Clock::useManual(double wallStart)
{
    g_manualWallStart = wallStart;
    g_manualMono = 0.0;
    g_manual = true;
}

void Clock::useReal() { g_manual = false; }

bool Clock::isManual() { return g_manual.load(); }

void Clock::advanceTo(double monotonicTime)
{
    double cur = g_manualMono.load();
    while (monotonicTime > cur && !g_manualMono.compare_exchange_weak(cur, monotonicTime)) { }
}

void Clock::advance(double seconds) { advanceTo(g_manualMono.load() + seconds); }

} // namespace platform
