#include "Platform/UI/UrlOpener.h"

#include "Platform/Foundation/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

extern char** environ;

namespace platform {

namespace {
constexpr size_t kMaxLength = 8192;

bool startsWithNoCase(const std::string& s, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}
} // namespace

UrlOpener::UrlOpener() : m_launcher(&UrlOpener::spawn) { }

UrlOpener::UrlOpener(Launcher launcher) : m_launcher(std::move(launcher)) { }

bool UrlOpener::canOpenURL(const std::string& url)
{
    if (url.size() > kMaxLength)
        return false;
    size_t rest;
    if (startsWithNoCase(url, "http://"))
        rest = 7;
    else if (startsWithNoCase(url, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/')
        return false; // no host
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return false; // spaces and control characters are never part of an address
    return true;
}

bool UrlOpener::openURL(const std::string& url)
{
    if (!canOpenURL(url)) {
        std::string shown = url.substr(0, 200);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        log("UrlOpener: refused to open '%s' (only http and https addresses are opened)", shown.c_str());
        return false;
    }
    if (!m_launcher || !m_launcher({"xdg-open", url})) {
        log("UrlOpener: could not start the browser for %s", url.c_str());
        return false;
    }
    return true;
}

bool UrlOpener::spawn(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace platform
