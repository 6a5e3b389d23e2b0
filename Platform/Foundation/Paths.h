#pragma once

#include <string>

namespace platform {

// Where the app keeps its files. The home holds Documents/, Library/Preferences/, Library/Caches/ and
// Library/Logs/; the bundle is the read-only resources folder.
class Paths {
public:
    // Sets the home (created with its folders on first use). Empty: $XDG_DATA_HOME/tavrin, else
    // ~/.local/share/tavrin.
    static void setHome(const std::string& dir);
    // The home as set (empty while the default applies); nothing is created.
    static std::string configuredHome();
    static std::string home();
    static std::string documents();
    static std::string preferences();
    static std::string caches();
    static std::string logs();
    // A name inside Documents.
    static std::string documentsPath(const std::string& name);

    static void setResources(const std::string& dir);
    static std::string resources();
};

} // namespace platform
