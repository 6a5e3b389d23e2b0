#include "Platform/UI/Screen.h"

#include "Platform/Foundation/Options.h"

#include <atomic>

namespace platform {

namespace {
Screen g_screen;
std::atomic<bool> g_configured{false};

bool describe(const std::string& device, Size& size, double& scale, UserInterfaceIdiom& idiom)
{
    if (device == "tablet") {
        size = {768, 1024};
        scale = 1;
        idiom = UserInterfaceIdiom::Pad;
    } else if (device == "phone") {
        size = {320, 480};
        scale = 1;
        idiom = UserInterfaceIdiom::Phone;
    } else if (device == "phone-retina") {
        size = {320, 480};
        scale = 2;
        idiom = UserInterfaceIdiom::Phone;
    } else {
        return false;
    }
    return true;
}
} // namespace

const Screen& Screen::main()
{
    if (!g_configured.load())
        configure(Options::current().device);
    return g_screen;
}

bool Screen::configure(const std::string& device)
{
    Size size;
    double scale = 1;
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Pad;
    if (!describe(device, size, scale, idiom))
        return false;
    g_screen.m_size = size;
    g_screen.m_scale = scale;
    g_screen.m_idiom = idiom;
    g_configured = true;
    return true;
}

} // namespace platform
