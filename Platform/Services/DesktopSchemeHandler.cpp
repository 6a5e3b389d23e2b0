#include "Platform/Services/DesktopSchemeHandler.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Subprocess.h"

#include <cctype>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool isScheme(const std::string& scheme)
{
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (unsigned char c : scheme)
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// An Exec argument: quoted, with the characters the desktop-entry rules reserve escaped inside the quotes
// ('"', '`', '$' and '\\' get a backslash, '%' is doubled); then, as every string value, each backslash is
// written as two. So '"' becomes \\" and a backslash four of them.
std::string quoteArgument(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$')
            out += "\\\\";
        else if (c == '\\')
            out += "\\\\\\";
        else if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

// A control character has no place in a path written in an entry (a line break would end the Exec line).
bool hasControlCharacter(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

std::string DesktopSchemeHandler::desktopFileName(const std::string& scheme) { return "tavrin-" + scheme + ".desktop"; }

std::string DesktopSchemeHandler::applicationsFolder() { return Paths::join(Paths::userDataFolder(), "applications"); }

std::string DesktopSchemeHandler::desktopEntry(const std::string& scheme, const std::string& executable)
{
    return "[Desktop Entry]\nType=Application\nName=Tavrin\nNoDisplay=true\nExec=" + quoteArgument(executable)
        + " --open-url %u\nMimeType=x-scheme-handler/" + scheme + ";\n";
}

bool DesktopSchemeHandler::ensureRegistered(const std::string& scheme, const std::string& executable)
{
    if (!isScheme(scheme)) {
        log("DesktopSchemeHandler: \"%s\" is not a scheme; nothing registered\n", scheme.c_str());
        return false;
    }
    std::error_code ec;
    std::string program = executable.empty() ? fs::read_symlink("/proc/self/exe", ec).string() : executable;
    if (program.empty()) {
        log("DesktopSchemeHandler: the program's path is unknown; nothing registered\n");
        return false;
    }
    if (hasControlCharacter(program)) {
        log("DesktopSchemeHandler: the program's path holds a control character; nothing registered\n");
        return false;
    }
    std::string text = desktopEntry(scheme, program);
    fs::path folder = applicationsFolder();
    if (folder.empty()) {
        log("DesktopSchemeHandler: there is no data folder (no HOME); nothing registered\n");
        return false;
    }
    fs::path file = folder / desktopFileName(scheme);
    if (Files::readText(file.string()) == text)
        return true;
    fs::create_directories(folder, ec);
    // Saved whole, never through a link or into a FIFO at that name.
    if (!Files::writeAtomically(file.string(), text)) {
        log("DesktopSchemeHandler: cannot write %s\n", file.c_str());
        return false;
    }
    // Waited for on a thread of its own: the caller (a tap) never waits on the program.
    std::string name = desktopFileName(scheme);
    auto failed = [name, scheme] {
        log("DesktopSchemeHandler: xdg-mime did not make %s the default for %s\n", name.c_str(), scheme.c_str());
    };
    bool started = Subprocess::start({"xdg-mime", "default", name, "x-scheme-handler/" + scheme}, 10,
        [failed](const SubprocessResult& result) {
            if (result.exitStatus != 0)
                failed();
        });
    if (!started)
        failed();
    return true;
}

} // namespace platform
