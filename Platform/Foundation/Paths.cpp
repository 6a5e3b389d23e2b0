/*
 * Keeps the home and the resources folder in two process-wide strings behind one mutex, and builds
 * each path from them by `join`. The `...Of` functions only compute paths from a home they are
 * given. The plain getters start from the configured home and pass each step through `ensured`, so
 * asking for a folder creates it and every folder above it. An empty home stays empty through each
 * join, so with no home nothing is created.
 */
#include "Platform/Foundation/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {
// Guards `g_home` and `g_resources`: the setters and their getters lock it, so each reads or
// writes a whole string.
std::mutex g_mutex;
std::string g_home;
std::string g_resources;

// The folders of a home.
constexpr const char* kDocuments = "Documents";
constexpr const char* kLibrary = "Library";
constexpr const char* kPreferences = "Preferences"; // in Library
constexpr const char* kCaches = "Caches"; // in Library
constexpr const char* kLogs = "Logs"; // in Library

// The folder, created; nothing when there is no home to put it in.
std::string ensured(const std::string& dir)
{
    if (dir.empty())
        return dir;
    std::error_code ec;
    // A failure is not reported; the path is returned anyway and no exception escapes, because the
    // error_code overload is used.
    std::filesystem::create_directories(dir, ec);
    return dir;
}
} // namespace

void Paths::setHome(const std::string& dir)
{
    std::lock_guard lock(g_mutex);
    g_home = dir;
}

std::string Paths::userDataFolder()
{
    // Only an absolute value counts: XDG_DATA_HOME="data" falls through to $HOME/.local/share.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share";
    return "";
}

std::string Paths::defaultHome() { return join(userDataFolder(), "tavrin"); }

std::string Paths::configuredHome()
{
    std::lock_guard lock(g_mutex);
    return g_home;
}

std::string Paths::documentsOf(const std::string& home) { return join(home, kDocuments); }

std::string Paths::libraryOf(const std::string& home) { return join(home, kLibrary); }

std::vector<std::string> Paths::keptFoldersOf(const std::string& home) { return {documentsOf(home), libraryOf(home)}; }

std::vector<std::string> Paths::foldersOf(const std::string& home)
{
    const std::string library = libraryOf(home);
    return {home, documentsOf(home), library, join(library, kPreferences), join(library, kCaches),
        join(library, kLogs)};
}

// Each call tries again to create the folder; create_directories on an existing folder does
// nothing.
std::string Paths::home() { return ensured(configuredHome()); }

std::string Paths::documents() { return ensured(documentsOf(home())); }
std::string Paths::library() { return ensured(libraryOf(home())); }
// library() calls home(), so one call ensures the home, then Library, then Library/Preferences, in
// that order.
std::string Paths::preferences() { return ensured(join(library(), kPreferences)); }
std::string Paths::caches() { return ensured(join(library(), kCaches)); }
std::string Paths::logs() { return ensured(join(library(), kLogs)); }
std::string Paths::documentsPath(const std::string& name) { return join(documents(), name); }
std::string Paths::libraryPath(const std::string& name) { return join(library(), name); }
std::string Paths::homePath(const std::string& name) { return join(home(), name); }
std::string Paths::join(const std::string& folder, const std::string& name)
{
    // join("/h", "Documents") gives "/h/Documents"; join("", "Documents") gives "", not
    // "/Documents".
    return folder.empty() ? folder : folder + "/" + name;
}

void Paths::setResources(const std::string& dir)
{
    std::lock_guard lock(g_mutex);
    g_resources = dir;
}

std::string Paths::resources()
{
    std::lock_guard lock(g_mutex);
    return g_resources;
}

} // namespace platform
