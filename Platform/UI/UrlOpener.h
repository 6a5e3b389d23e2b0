#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Opens web addresses in the desktop's browser. Only http and https addresses are opened, with
// `xdg-open` started directly (no shell), so an address can never become a command; anything else
// is refused with a log line.
class UrlOpener {
public:
    // Starts a program with these arguments (argv[0] is the program); answers whether it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    UrlOpener();
    explicit UrlOpener(Launcher launcher);

    bool openURL(const std::string& url);
    // Whether openURL would hand the address to the browser.
    static bool canOpenURL(const std::string& url);

    // Starts the program with posix_spawnp and reaps it in the background.
    static bool spawn(const std::vector<std::string>& argv);

private:
    Launcher m_launcher;
};

} // namespace platform
