/*
 * Keeps one process-wide counter under a mutex and pushes its visibility to the application's
 * indicator after each change, so the indicator shows while the counter is nonzero.
 */
#include "Classes/Promo/NetworkActivityIndicator.h"

#include "Platform/UI/Application.h"

#include <mutex>

namespace {

std::mutex g_lock;
int32_t g_counter = 0;

// Under g_lock, so the indicator always shows the counter's latest value.
void showCounterLocked()
{
    // Without an application object only the counter changes.
    if (platform::Application* application = platform::Application::shared())
        application->setNetworkActivityIndicatorVisible(g_counter != 0);
}

} // namespace

void NetworkActivityIndicator::init()
{
    std::lock_guard lock(g_lock);
    g_counter = 0;
    showCounterLocked();
}

void NetworkActivityIndicator::on()
{
    std::lock_guard lock(g_lock);
    ++g_counter;
    showCounterLocked();
}

void NetworkActivityIndicator::off()
{
    std::lock_guard lock(g_lock);
    if (g_counter > 0)
        --g_counter;
    showCounterLocked();
}

int32_t NetworkActivityIndicator::counter()
{
    std::lock_guard lock(g_lock);
    return g_counter;
}
