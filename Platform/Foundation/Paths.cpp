#include "Platform/Foundation/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::string g_home;
std::string g_resources;

std::string defaultHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/tavrin";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/tavrin";
}

std::string ensured(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}
} // namespace

void Paths::setHome(const std::string& dir)
{
    std::lock_guard lock(g_mutex);
    g_home = dir;
}

std::string Paths::configuredHome()
{
    std::lock_guard lock(g_mutex);
    return g_home;
}

std::string Paths::home()
{
    std::lock_guard lock(g_mutex);
    if (g_home.empty())
        g_home = defaultHome();
    return ensured(g_home);
}

std::string Paths::documents() { return ensured(home() + "/Documents"); }
std::string Paths::preferences() { return ensured(home() + "/Library/Preferences"); }
std::string Paths::caches() { return ensured(home() + "/Library/Caches"); }
std::string Paths::logs() { return ensured(home() + "/Library/Logs"); }
std::string Paths::documentsPath(const std::string& name) { return documents() + "/" + name; }

void Paths::setResources(const std::string& dir)
{
    std::lock_guard lock(g_mutex);
    g_resources = dir;
}

std::string Paths::resources()
{
    std::lock_guard lock(g_mutex);
    if (g_resources.empty()) {
        if (const char* env = std::getenv("TAVRIN_RESOURCES"); env && *env)
            g_resources = env;
        else
            g_resources = TAVRIN_DEFAULT_RESOURCES;
    }
    return g_resources;
}

} // namespace platform
