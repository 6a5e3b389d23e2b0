#pragma once

#include "Platform/Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
class View;
}

// One install offer: another app the player may install to earn a pack, from the offer wall, the offer
// service or the apps grid. Main thread only.
class AppCircleOffer {
public:
    AppCircleOffer() = default;
    // A recommendation of the offer service: "@actionUrl", "@appName", "@appIconUrl" and "@description",
    // each taken when it is a string.
    explicit AppCircleOffer(const platform::Value& dictionary);

    // Opens the offer's address in the desktop's programs; false when it is refused or missing.
    bool openDownloadURL() const;
    // The display-ad view of an offer-wall offer; none otherwise.
    std::shared_ptr<platform::View> getTapJoyAd() const;

    const std::string& appId() const { return m_appId; }
    void setAppId(std::string id) { m_appId = std::move(id); }
    // May hold HTML entities.
    const std::string& appName() const { return m_appName; }
    void setAppName(std::string name) { m_appName = std::move(name); }
    const std::shared_ptr<platform::Image>& appIcon() const { return m_appIcon; }
    void setAppIcon(std::shared_ptr<platform::Image> icon) { m_appIcon = std::move(icon); }
    const std::string& referralUrl() const { return m_referralUrl; }
    void setReferralUrl(std::string url) { m_referralUrl = std::move(url); }
    float appPrice() const { return m_appPrice; }
    void setAppPrice(float price) { m_appPrice = price; }
    const std::string& appDescription() const { return m_appDescription; }
    void setAppDescription(std::string text) { m_appDescription = std::move(text); }
    const std::string& appIconURL() const { return m_appIconURL; }
    void setAppIconURL(std::string url) { m_appIconURL = std::move(url); }
    bool isTapJoyOffer() const { return m_isTapJoyOffer; }
    void setIsTapJoyOffer(bool is) { m_isTapJoyOffer = is; }
    bool isAppsGridOffer() const { return m_isAppsGridOffer; }
    void setIsAppsGridOffer(bool is) { m_isAppsGridOffer = is; }
    const std::shared_ptr<platform::View>& adView() const { return m_adView; }
    void setAdView(std::shared_ptr<platform::View> view) { m_adView = std::move(view); }

private:
    std::string m_appId;
    std::string m_appName;
    std::shared_ptr<platform::Image> m_appIcon;
    std::string m_referralUrl;
    float m_appPrice = 0;
    std::string m_appDescription;
    std::string m_appIconURL;
    bool m_isTapJoyOffer = false;
    bool m_isAppsGridOffer = false;
    std::shared_ptr<platform::View> m_adView;
};
