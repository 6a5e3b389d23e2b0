#pragma once

#include <string>

namespace platform {

// Makes this program the desktop's handler of addresses of one scheme, so that a browser hands such an
// address back to the app (started with --open-url). A desktop entry in the user's data folder's applications/
// (Paths::userDataFolder) names the scheme's x-scheme-handler type; xdg-mime then makes it the default. Done
// once per scheme and program path; later calls find the entry and do nothing.
class DesktopSchemeHandler {
public:
    // The entry's file name for the scheme.
    static std::string desktopFileName(const std::string& scheme);
    static std::string applicationsFolder();
    // False for a scheme that is not letters, digits, '+', '-' or '.' (starting with a letter), for a program
    // path holding a control character, or when the entry cannot be written. xdg-mime runs in the
    // background; when it fails that is logged and still counts (the entry is there).
    static bool ensureRegistered(const std::string& scheme, const std::string& executable = {});
    // The entry's text: quoted per the desktop-entry rules.
    static std::string desktopEntry(const std::string& scheme, const std::string& executable);
};

} // namespace platform
