#pragma once

#include "Classes/Engine/QzURLUtils.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Image;
}
class AppsGridItem;
class AppsGridNewsDelegate;
class AsyncHttpRequest;

// The first-run reward's side of the character status, as a test stands in for it.
class GridFirstRunRewards {
public:
    virtual ~GridFirstRunRewards() = default;
    virtual bool didGiveInitialReward() const = 0;
    virtual void setDidGiveInitialReward(bool given) = 0;
    virtual void awardDailyPack() = 0;
    virtual void awardFirstInstallPack() = 0;
    virtual void saveNewStatusNow() = 0;
    virtual void checkForPendingRewardsToShowInTopViewController() = 0;
};

// The one holder of what the content server says about the app: the cross-promotion grid (its entries,
// sorted by position, with their icons prefetched into Documents "GridCache") and the remote
// configuration (ad order, social links, promo and newsletter texts, pack overrides, the push
// registration address). It fetches them with a POST when the cached reply, Documents "Grid.json", is
// more than a day old (and at most once a minute), or when a refresh is forced, and announces every load
// with "QzGridHasBeenLoaded" (no object). It also counts the app's foreground time, reported with every
// grid request, and registers the push token (AppsGridNewsUsage.cpp).
//
// The server's host is the setting "contentServerHost" ("host[:port]", or with "http://" or "https://";
// https when no scheme is given) and has no built-in value: without it nothing is sent and every fetch
// fails at once. Main thread only.
class AppsGridNews : public std::enable_shared_from_this<AppsGridNews> {
public:
    static constexpr const char* kGridHasBeenLoadedNotification = "QzGridHasBeenLoaded";
    static constexpr const char* kHostSetting = "contentServerHost";
    static constexpr const char* kGridFileName = "Grid.json";
    static constexpr const char* kImageCacheFolder = "GridCache";
    static constexpr double kCacheLifetime = 86400;
    static constexpr double kMinimumCheckInterval = 60;
    static constexpr double kGridRequestTimeout = 30;
    static constexpr double kGridIconAvailableDelay = 1.0;
    // The largest grid picture decoded, either way (an icon is 114 pixels on a retina display).
    static constexpr int kGridImageMaxPixels = 512;
    static constexpr double kPushRegistrationInterval = 86400;
    static constexpr const char* kUsageTimeCurrentKey = "g_cut";
    static constexpr const char* kUsageTimePreviousKey = "g_put";
    static constexpr const char* kLastPushRegistrationKey = "lastAPNReg";

    // What a grid load hands to parts of the store built apart; each slot does nothing while unset.
    struct StoreHooks {
        // The grid install offers: the ids of the grid apps known to be installed (the request's "ia=").
        std::function<std::vector<std::string>()> installedAppIds;
        // The grid install offers: after a successful reply, the sorted entries, to learn which apps have
        // been installed.
        std::function<void(const std::vector<std::shared_ptr<AppsGridItem>>&)> gridAppsLoaded;
        // Stands in for the app delegate's character status in the first-run reward (tests).
        std::function<GridFirstRunRewards*()> firstRunRewards;
    };

    // The holder of the app, made on first use and kept for the whole run.
    static std::shared_ptr<AppsGridNews> sharedAppsGridNews();
    // The next sharedAppsGridNews() makes a fresh holder (a test's start).
    static void resetSharedAppsGridNews();

    // A holder of its own (tests); loads the usage-time counters.
    AppsGridNews();
    ~AppsGridNews();
    AppsGridNews(const AppsGridNews&) = delete;
    AppsGridNews& operator=(const AppsGridNews&) = delete;

    StoreHooks& storeHooks() { return m_storeHooks; }

    // ---- Fetching
    // The launch: a due fetch, else the cached grid and the notification at once.
    void startUpGridLoadSequence();
    // Fetches when forced, or when the cache is stale and the last request is at least a minute old.
    void updateGridItemsIfNeeded();
    void setForceGridRefreshFlag(bool force) { m_forceGridRefreshFlag = force; }
    bool forceGridRefreshFlag() const { return m_forceGridRefreshFlag; }
    bool gridUpdateInProgress() const { return m_gridUpdateInProgress; }
    int32_t gridRequestsCounter() const { return m_gridRequestsCounter; }
    int32_t gridRequestsMaxIdCompleted() const { return m_gridRequestsMaxIdCompleted; }
    double lastDateCheck() const { return m_lastDateCheck; }
    bool firstInstall() const { return m_firstInstall; }

    // The content server's address ("https://host[:port]") from the setting; none without a usable one.
    static std::optional<std::string> contentServerURL();
    // The grid request's address without its query: ".../iPad/" on tablets, ".../iPhone/" on phones.
    static std::optional<std::string> gridBaseURL();

    // ---- The grid
    // The entries; while none have been loaded, Grid.json is read first. Null when there are none yet.
    const std::vector<std::shared_ptr<AppsGridItem>>* getGridItems();
    // Parses the text into the settings and the entries; false when it is no JSON object (the entries
    // are then emptied and the settings kept).
    bool updateAppsGridWithJSONStr(const std::string& text);
    // Parses Grid.json; nothing when it is missing or empty.
    void updateAppsGridFromFile();

    // The grid button's image: the own entry's button image, else the first entry's that has one; null
    // while it is being fetched (gridIconIsAvailable follows) or when there is none.
    std::shared_ptr<platform::Image> getGridItemButtonImage();
    // A cached image, else null: with a callback its download starts (the callback then gets the request).
    static std::shared_ptr<platform::Image> getGridImage(const std::string& url,
        std::function<void(AsyncHttpRequest&)> callback = nullptr);
    // Stores a downloaded image in the cache: only a 2xx reply whose bytes decode as an image within
    // kGridImageMaxPixels. Answers whether it stored one.
    static bool iconLoadCallback(AsyncHttpRequest& request);
    // A grid picture (an icon, an offer's icon, the grid button) from its bytes; none for bytes that do not
    // decode or a picture larger than kGridImageMaxPixels either way (refused before decoding).
    static std::shared_ptr<platform::Image> gridImageFromData(const std::vector<uint8_t>& bytes);
    // The cache file of an address: GridCache/<SHA-1 of the whole address>.
    static std::string imageCachePathForURL(const std::string& url);
    // On a retina screen, "57" (icons) or "60" (grid buttons) in the address's last path component
    // becomes "114" or "120"; otherwise the address as given.
    static std::string getRetinaImageUrl(const std::string& url, bool isAppIcon);
    // Every `token` in the address's last path component (before any query) replaced; the rest of the
    // address unchanged.
    static std::string replaceInLastPathComponent(const std::string& url, const std::string& token,
        const std::string& replacement);

    AppsGridNewsDelegate* delegate() const { return m_delegate; }
    void setDelegate(AppsGridNewsDelegate* delegate) { m_delegate = delegate; }

    // ---- The configuration
    const std::optional<std::vector<std::string>>& adProvidersList() const { return m_adProvidersList; }
    bool tapJoyEnabled() const { return m_tapJoyEnabled; }
    bool appCircleEnabled() const { return m_appCircleEnabled; }
    const std::optional<std::string>& my_WAN_IP() const { return m_myWanIp; }
    // "0" when not configured.
    const std::string& fbLikeLink() const { return m_fbLikeLink; }
    const std::string& aboutFBLink() const { return m_aboutFBLink; }
    const std::string& aboutTWLink() const { return m_aboutTWLink; }
    const std::optional<std::string>& appStoreGiftUrl() const { return m_appStoreGiftUrl; }
    const std::optional<std::string>& pushNotificationsURL() const { return m_pushNotificationsURL; }
    const std::optional<std::string>& promoText() const { return m_promoText; }
    const std::optional<std::string>& promoHTML() const { return m_promoHTML; }
    // The pack overrides ("iapuPacks", a single value taken as an array of one); none when absent. The
    // shared pack catalogue builds its packs from them after each successful reply.
    const std::optional<platform::Value::Array>& purchasePacksJSON() const { return m_purchasePacksJSON; }
    const std::optional<std::string>& newsletterSubscribeEmail() const { return m_newsletterSubscribeEmail; }
    const std::optional<std::string>& newsletterSubscribeSubject() const { return m_newsletterSubscribeSubject; }
    const std::optional<std::string>& newsletterSubscribeBody() const { return m_newsletterSubscribeBody; }
    const std::optional<std::string>& newsletterSubscriptionCode() const { return m_newsletterSubscriptionCode; }
    const std::optional<std::string>& newsletterSubscriptionCodeToSend() const
    {
        return m_newsletterSubscriptionCodeToSend;
    }
    void setNewsletterSubscriptionCodeToSend(std::optional<std::string> code)
    {
        m_newsletterSubscriptionCodeToSend = std::move(code);
    }
    int32_t adProvider() const { return m_adProvider; }
    void setAdProvider(int32_t provider) { m_adProvider = provider; }

    // A server text with one literal "%@" replaced by the value (never used as a format).
    static std::string fillPlaceholder(const std::string& format, const std::string& value);

    // ---- Query strings
    // The standard keys: v, model, did, os, lc.
    QzURLUtils::Parameters genericUrlParameters() const;
    // The address, "&", and the query of the standard keys.
    std::string createNewsUrlByAddingStdParams(const std::string& url) const;
    // The address, "?", and the grid query (standard keys, appname, ut, last_update).
    std::string createNewsUrlWithParams(const std::string& url, const std::optional<std::string>& appName);
    // The query of the pairs; none means the standard keys.
    std::string createQueryStringFromDict(const std::optional<QzURLUtils::Parameters>& dict) const;
    // The file's modification time as "%.0f" seconds since the reference date, or "0" without the file.
    static std::string getFileLastUpdatedTime(const std::string& path);
    static std::string dataFilePath();
    static std::string imageCacheFilePath();
    static bool isIPad();
    static bool isRetinaDisplay();

    // ---- Usage time (AppsGridNewsUsage.cpp)
    void loadUsageTimeData();
    // Adds the time since the interval started; saves when asked.
    void updateUsageTime(bool save);
    void resetUsageTimeStartTime();
    void saveUsageTimeData();
    void resetUsageTimeData();
    // The seconds the next grid request reports ("ut"): what has not been reported yet.
    int64_t getUserUsageTimeForUrl();
    void usageTimeGridUpdateFailure(int32_t requestId);
    void usageTimeGridUpdateSuccess(int32_t requestId);
    double usageTimeCurrent() const { return m_usageTimeCurrent; }
    double usageTimePrevious() const { return m_usageTimePrevious; }

    // ---- Push registration (AppsGridNewsUsage.cpp)
    bool arePushNotificationsEnabled() const { return m_pushNotificationsURL.has_value(); }
    // Keeps the token and registers it when the last registration is more than a day old.
    void registerForPushWithProvider(const std::vector<uint8_t>& token);
    void sendPushProviderDeviceToken(const std::vector<uint8_t>& token);
    void sendPushProviderDeviceTokenCallback(AsyncHttpRequest& request);
    std::optional<std::string> getPushNotificationsURL(const std::vector<uint8_t>& token) const;
    QzURLUtils::Parameters genericPushParameters(const std::vector<uint8_t>& token) const;
    static std::string getTimeZoneInfoParams();
    const std::string& pushDeviceToken() const { return m_pushDeviceToken; }

private:
    std::string gridURL(const std::string& url, const std::optional<std::string>& appName, int64_t usage) const;
    void updateGridItems();
    void updateGridItemsCallback(AsyncHttpRequest& request);
    // The reply of grid request `requestId`: `body` is the reply's text for a 2xx reply, none otherwise.
    void handleGridReply(int32_t requestId, bool httpSuccess, const std::optional<std::string>& body);
    // A request that could not be sent fails on the next turn of the main loop.
    void reportUnsentRequest(int32_t requestId);
    static constexpr const char* kUnsentRequestSelector = "gridRequestNotSent";
    void giveFirstRunReward(bool success);
    void applyConfiguration(const platform::Value& config);
    std::shared_ptr<platform::Image> getGridItemButtonImage(const std::vector<std::shared_ptr<AppsGridItem>>& items);
    void gridIconLoadCallback(AsyncHttpRequest& request);
    void gridIconIsAvailable();
    bool isCacheStale() const;

    StoreHooks m_storeHooks;
    AppsGridNewsDelegate* m_delegate = nullptr;

    std::optional<std::vector<std::shared_ptr<AppsGridItem>>> m_appsGridItems;
    std::optional<std::vector<std::string>> m_adProvidersList;
    bool m_tapJoyEnabled = false;
    bool m_appCircleEnabled = false;
    std::optional<std::string> m_myWanIp;
    std::string m_fbLikeLink = "0";
    std::string m_aboutFBLink = "0";
    std::string m_aboutTWLink = "0";
    std::optional<std::string> m_appStoreGiftUrl;
    std::optional<std::string> m_pushNotificationsURL;
    std::optional<std::string> m_promoText;
    std::optional<std::string> m_promoHTML;
    std::optional<platform::Value::Array> m_purchasePacksJSON;
    std::optional<std::string> m_newsletterSubscribeEmail;
    std::optional<std::string> m_newsletterSubscribeSubject;
    std::optional<std::string> m_newsletterSubscribeBody;
    std::optional<std::string> m_newsletterSubscriptionCode;
    std::optional<std::string> m_newsletterSubscriptionCodeToSend;
    bool m_firstInstall = false;
    bool m_gridUpdateInProgress = false;
    bool m_forceGridRefreshFlag = false;
    double m_lastDateCheck = 0;
    int32_t m_gridRequestsCounter = 0;
    int32_t m_gridRequestsMaxIdCompleted = 0;
    int32_t m_adProvider = -1;

    double m_usageTimeCurrent = 0;
    double m_usageTimePrevious = 0;
    double m_usageTimeStartTime = 0;
    // Whole seconds each grid request under way has reported, by request id.
    std::map<int32_t, int64_t> m_usageTimeInFlight;
    std::string m_pushDeviceToken;
};
