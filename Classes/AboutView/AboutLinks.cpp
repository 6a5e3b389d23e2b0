#include "Classes/AboutView/AboutLinks.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/UrlOpener.h"

#include <algorithm>
#include <cctype>
#include <string>

bool AboutLinks::openURL(const std::string& url)
{
    // The page and the server's links may only lead to web pages, never to another program.
    if (!platform::UrlOpener::isWebAddress(url)) {
        std::string scheme = platform::UrlOpener::schemeOf(url);
        platform::log("AboutLinks: only web addresses open from the about screen (refused an address of scheme \"%s\")",
            scheme.c_str());
        return false;
    }
    platform::Application* application = platform::Application::shared();
    if (!application) {
        platform::log("AboutLinks: no application to open an address with");
        return false;
    }
    return application->openURL(url);
}

std::optional<std::string> AboutLinks::facebookLink(const std::string& link, const std::string& pageId)
{
    // The server's text is never used as a format: only its first placeholder is replaced, and any other
    // "%" stays as it is.
    size_t at = std::string::npos;
    size_t length = 0;
    for (const char* placeholder : {"%@", "%lld", "%ld", "%d"}) {
        size_t found = link.find(placeholder);
        if (found < at) {
            at = found;
            length = std::char_traits<char>::length(placeholder);
        }
    }
    if (at == std::string::npos)
        return link;
    bool number = !pageId.empty()
        && std::all_of(pageId.begin(), pageId.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!number) {
        platform::log("AboutLinks: the Facebook link needs the page id (setting \"%s\"), which is not a number",
            kFacebookPageIdSetting);
        return std::nullopt;
    }
    return std::string(link).replace(at, length, pageId);
}

std::string AboutLinks::facebookPageId() { return platform::Settings::shared().string(kFacebookPageIdSetting); }

std::string AboutLinks::makerWebSite() { return platform::Settings::shared().string(kMakerWebSiteSetting); }
