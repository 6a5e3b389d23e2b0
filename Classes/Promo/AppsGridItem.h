#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
}

// One app of the cross-promotion grid as the content server describes it. Its id is also the address
// scheme that opens the app ("<id>://"). Main thread only, except isAppInstalled.
class AppsGridItem {
public:
    static constexpr int32_t kOwnPosition = -100;

    // Sets the id and the device address (the id followed by "://").
    explicit AppsGridItem(std::string appId);

    // This app's own scheme: the first scheme of the bundle's first address type that begins with "qz".
    static std::optional<std::string> getAppURLScheme();
    // The bundle's "CFBundleVersion".
    static std::string getAppVersion();

    // The desktop can open the device address (an own, listed or registered scheme). Any thread.
    bool isAppInstalled() const;
    bool openAppDeviceUrl() const;
    bool openAppStoreUrl() const;
    // Opens the store's gift page of this app; false when there is no gift address, no store address, or
    // no "id=" in the store address.
    bool openAppStoreGiftUrl() const;
    // The gift page's address: the gift format with its one "%@" replaced by the store id (the text after
    // the first "id=", in any case, up to the next "&"). None when a part is missing.
    std::optional<std::string> appStoreGiftUrl() const;
    bool isThisAppItem() const;
    // The description when it is not empty, else the title.
    std::string getLongAppTitle() const;
    bool isFreeApp() const;
    // -1, 0 or 1: ascending by position.
    int comparePositions(const AppsGridItem& other) const;

    const std::string& appId() const { return m_appId; }
    const std::string& appDeviceURL() const { return m_appDeviceURL; }
    const std::optional<std::string>& appStoreURL() const { return m_appStoreURL; }
    void setAppStoreURL(std::optional<std::string> url) { m_appStoreURL = std::move(url); }
    const std::optional<std::string>& appGridButtonUrl() const { return m_appGridButtonUrl; }
    void setAppGridButtonUrl(std::optional<std::string> url) { m_appGridButtonUrl = std::move(url); }
    const std::optional<std::string>& iconURL() const { return m_iconURL; }
    // Stores the address after the retina rewrite of an app icon.
    void setIconURL(const std::string& url);
    const std::shared_ptr<platform::Image>& iconImage() const { return m_iconImage; }
    // On a retina screen an image larger than 100 points either way is taken as drawn at scale 2.
    void setIconImage(std::shared_ptr<platform::Image> image);
    float price() const { return m_price; }
    void setPrice(float price) { m_price = price; }
    int32_t positionInGrid() const { return m_positionInGrid; }
    void setPositionInGrid(int32_t position) { m_positionInGrid = position; }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    const std::optional<std::string>& description() const { return m_description; }
    void setDescription(std::optional<std::string> description) { m_description = std::move(description); }
    bool giftIconEnabled() const { return m_giftIconEnabled; }
    // Takes only for a price that is not negative.
    void setGiftIconEnabled(bool enabled);
    bool wasAppInstalledOnDevice() const { return m_wasAppInstalledOnDevice; }
    void setWasAppInstalledOnDevice(bool installed) { m_wasAppInstalledOnDevice = installed; }
    bool isAppHidden() const { return m_isAppHidden; }
    void setIsAppHidden(bool hidden) { m_isAppHidden = hidden; }
    bool isApp2for1Disabled() const { return m_isApp2for1Disabled; }
    void setIsApp2for1Disabled(bool disabled) { m_isApp2for1Disabled = disabled; }
    // Never set by the server's data.
    std::optional<double> releaseDate() const { return m_releaseDate; }
    void setReleaseDate(std::optional<double> date) { m_releaseDate = date; }

private:
    std::string m_appId;
    std::string m_appDeviceURL;
    std::optional<std::string> m_appStoreURL;
    std::optional<std::string> m_appGridButtonUrl;
    std::optional<std::string> m_iconURL;
    std::shared_ptr<platform::Image> m_iconImage;
    float m_price = 0;
    int32_t m_positionInGrid = 0;
    std::optional<std::string> m_title;
    std::optional<std::string> m_description;
    bool m_giftIconEnabled = false;
    bool m_wasAppInstalledOnDevice = false;
    bool m_isAppHidden = false;
    bool m_isApp2for1Disabled = false;
    std::optional<double> m_releaseDate;
};
