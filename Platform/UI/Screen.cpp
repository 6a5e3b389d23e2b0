#include "Platform/UI/Screen.h"

#include "Platform/Foundation/Options.h"

#include <atomic>

namespace platform {

namespace {
Screen g_screen;
std::atomic<bool> g_configured{false};
} // namespace

const Screen& Screen::main()
{
    if (!g_configured.load())
        configure(Options::current().device);
    return g_screen;
}

bool Screen::configure(const std::string& device)
{
    const DeviceKind* kind = deviceKind(device);
    if (!kind)
        return false;
    g_screen.m_kind = kind;
    g_configured = true;
    return true;
}

} // namespace platform
