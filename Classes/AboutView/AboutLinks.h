#pragma once

#include <optional>
#include <string>

// Where the about screens lead out of the app: the maker's pages, opened in the desktop's browser.
// The maker's web site and Facebook page id are settings, read here for the share screen too.
class AboutLinks {
public:
    static constexpr const char* kMakerWebSiteSetting = "makerWebSiteURL";
    static constexpr const char* kFacebookPageIdSetting = "socialPageId";
    // What the Facebook icon shows when the link needs the page id and the settings have none.
    static constexpr const char* kFacebookPageNotSetUpMessage = "The Facebook page is not set up.";

    // Opens a web address (http or https) in the desktop's browser; anything else is refused (false).
    static bool openURL(const std::string& url);

    // The server's link with its first placeholder ("%@", "%d", "%ld" or "%lld") replaced by the page id;
    // nothing else in it is touched.
    // None when the link asks for a page id and the id is missing or not a number.
    static std::optional<std::string> facebookLink(const std::string& link, const std::string& pageId);
    // The settings.
    static std::string facebookPageId();
    static std::string makerWebSite();
};
