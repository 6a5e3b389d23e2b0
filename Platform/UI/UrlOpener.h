#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Opens addresses in the desktop's programs, with `xdg-open` started directly (no shell), so an address
// can never become a command. Web addresses (http and https with a host) always open. An address of
// another scheme opens when it is the app's own scheme (the bundle's "CFBundleURLSchemes"), when its
// scheme is listed in the setting "installedApps", or when the desktop has a program for it (its default
// handler of x-scheme-handler/<scheme>, looked up in process). "file:", "javascript:" and "data:" never open.
// Anything refused gets a log line. canOpenURL is safe from any thread and starts no program.
class UrlOpener {
public:
    // Starts a program with these arguments (argv[0] is the program); answers whether it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    // Whether the desktop has a program for addresses of the (lower-case) scheme.
    using HandlerQuery = std::function<bool(const std::string& scheme)>;

    static constexpr const char* kInstalledAppsSetting = "installedApps";

    UrlOpener();
    explicit UrlOpener(Launcher launcher, HandlerQuery handlers = &UrlOpener::desktopHasHandler);

    bool openURL(const std::string& url);
    // Whether openURL would hand the address to a program.
    bool canOpenURL(const std::string& url) const;

    // An http or https address with a host and nothing a browser would take for an option or a break.
    static bool isWebAddress(const std::string& url);
    // The address's scheme in lower case; empty when it has no valid one.
    static std::string schemeOf(const std::string& url);
    // Whether the desktop names a default handler for the scheme (GIO, from mimeapps.list and the desktop
    // entries under the XDG folders).
    static bool desktopHasHandler(const std::string& scheme);

    // Starts the program with posix_spawnp, in a session of its own, with only the standard descriptors and every
    // signal at its default, and reaps it in the background.
    static bool spawn(const std::vector<std::string>& argv);

private:
    bool canOpenOtherScheme(const std::string& scheme) const;
    bool hasHandlerCached(const std::string& scheme) const;

    Launcher m_launcher;
    HandlerQuery m_handlers;
    // The desktop's answers, asked again after a minute (an app may be installed meanwhile).
    mutable std::mutex m_mutex;
    mutable std::map<std::string, std::pair<bool, std::chrono::steady_clock::time_point>> m_handlerAnswers;
};

} // namespace platform
