#include "Platform/UI/UrlOpener.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Printable.h"
#include "Platform/Foundation/ProcessSignals.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/TextCase.h"
#include "Platform/Foundation/Utf8.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

extern char** environ;

namespace platform {

namespace {
constexpr size_t kMaxLength = 8192;
constexpr auto kHandlerAnswerLifetime = std::chrono::seconds(60);

bool startsWithNoCase(const std::string& s, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

bool hasControlOrSpace(const std::string& url)
{
    return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// "qzother", "qzother:" and "qzother://" all name the scheme qzother.
std::string schemeName(std::string entry)
{
    if (auto colon = entry.find(':'); colon != std::string::npos)
        entry.resize(colon);
    return lowered(entry);
}

std::string shown(const std::string& url) { return printable(quotedPrefix(url, 200)); }

} // namespace

UrlOpener::UrlOpener()
    : UrlOpener(&UrlOpener::spawn)
{
}

UrlOpener::UrlOpener(Launcher launcher, HandlerQuery handlers)
    : m_launcher(std::move(launcher))
    , m_handlers(std::move(handlers))
{
}

bool UrlOpener::isWebAddress(const std::string& url)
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
    return !hasControlOrSpace(url);
}

std::string UrlOpener::schemeOf(const std::string& url)
{
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":"
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return lowered(url.substr(0, colon));
}

bool UrlOpener::canOpenURL(const std::string& url) const
{
    if (isWebAddress(url))
        return true;
    if (url.size() > kMaxLength || hasControlOrSpace(url))
        return false;
    std::string scheme = schemeOf(url);
    if (scheme.empty() || scheme == "http" || scheme == "https")
        return false; // a web address without a host
    // Local files and scripts never leave the app through an address.
    if (scheme == "file" || scheme == "javascript" || scheme == "data")
        return false;
    return canOpenOtherScheme(scheme);
}

bool UrlOpener::canOpenOtherScheme(const std::string& scheme) const
{
    for (const std::string& own : Bundle::main().urlSchemes())
        if (schemeName(own) == scheme)
            return true;
    Value installed = Settings::shared().value(kInstalledAppsSetting);
    if (installed.isString() && schemeName(installed.asString()) == scheme)
        return true;
    if (installed.isArray())
        for (const Value& entry : installed.asArray())
            if (entry.isString() && schemeName(entry.asString()) == scheme)
                return true;
    return hasHandlerCached(scheme);
}

bool UrlOpener::hasHandlerCached(const std::string& scheme) const
{
    if (!m_handlers)
        return false;
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlerAnswers.find(scheme);
        if (it != m_handlerAnswers.end() && now - it->second.second < kHandlerAnswerLifetime)
            return it->second.first;
    }
    // Asked outside the lock: the query reads the desktop's files, and other threads need not wait for it.
    bool answer = m_handlers(scheme);
    std::lock_guard lock(m_mutex);
    m_handlerAnswers[scheme] = {answer, now};
    return answer;
}

bool UrlOpener::openURL(const std::string& url)
{
    if (!canOpenURL(url)) {
        log("UrlOpener: refused to open '%s' (no program takes it)", shown(url).c_str());
        return false;
    }
    if (!m_launcher || !m_launcher({"xdg-open", url})) {
        log("UrlOpener: could not start the program for %s", shown(url).c_str());
        return false;
    }
    return true;
}

bool UrlOpener::desktopHasHandler(const std::string& scheme)
{
    if (scheme.empty())
        return false;
    // Read in process from the desktop's files (mimeapps.list and the desktop entries), which GIO keeps and
    // watches: no program is started and nothing waits.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!handler)
        return false;
    g_object_unref(handler);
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
    // Only the standard descriptors go to the program: none of the app's files, sockets or devices.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    SpawnAttributes attributes;
    pid_t pid = 0;
    bool started = attributes.get() && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0
        && posix_spawnp(&pid, args[0], &actions, attributes.get(), args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return false;
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace platform
