#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppCircleOffer;
class AppsGridItem;

// Install offers of the apps grid: a refill pack can be earned by installing one of the maker's other apps
// of the same price. Knows which grid apps are installed (the server's flag, or the desktop can open the
// app's own address), builds the offer list for a price (starting, visit by visit, with the next app),
// keeps the offers the player opened until their apps are installed, and says which are. Its state is in
// Documents "GridApps.json" (a property list despite its name). Main thread only.
class AppsGridOffers {
public:
    static constexpr const char* kFileName = "GridApps.json";
    static constexpr const char* kInstalledKey = "ias";
    static constexpr const char* kPendingKey = "iap";
    static constexpr const char* kLastShownKey = "loai";

    // The app's bookkeeper, made (and its file read) on first use.
    static std::shared_ptr<AppsGridOffers> sharedOffers();
    // The next sharedOffers() reads the file again (a test's fresh home).
    static void resetSharedOffers();

    // Reads Documents "GridApps.json"; a missing or unreadable file gives the empty state.
    AppsGridOffers();

    // The installed app ids, this app's own among them.
    std::vector<std::string> getInstalledAppsArray() const;
    const std::set<std::string>& installedApps() const { return m_installedApps; }
    // Learns installs from the cached grid's entries.
    void updateInstalledAppsFromDeviceGrid();
    // Learns installs from the entries: the server's flag, then the desktop. A newly found install during the
    // first two grid requests of a run forces another, so the server hears of it.
    void updateInstalledAppsFromDeviceAndWithGridApps(const std::vector<std::shared_ptr<AppsGridItem>>& items);
    // The grid apps not installed, of exactly this price (above zero), with a cached icon, in grid order
    // turned so that each visit starts after the app the last visit started with.
    std::vector<std::shared_ptr<AppCircleOffer>> getOffersForPrice(float price,
        const std::vector<std::shared_ptr<AppsGridItem>>& items);
    void addPendingOffer(const std::string& rewardId, const std::string& appId, float price);
    // Pending app id -> reward id for each pending app now installed; none when there is none.
    std::optional<std::map<std::string, std::string>> getCompletedOffers() const;
    void removePendingOfferForApp(const std::string& appId);
    bool hasPendingOffers() const { return !m_pendingRewards.empty(); }
    const std::map<std::string, std::string>& pendingRewards() const { return m_pendingRewards; }

    // Writes the file atomically; a failed write is logged and otherwise ignored.
    void saveInstalledApps();
    void loadInstalledApps();
    bool didChange() const { return m_didChange; }
    void setDidChange(bool changed) { m_didChange = changed; }
    const std::map<std::string, std::string>& lastShownOfferAppIdForPrice() const
    {
        return m_lastShownOfferAppIdForPrice;
    }
    void setLastShownOfferAppIdForPrice(std::map<std::string, std::string> shown)
    {
        m_lastShownOfferAppIdForPrice = std::move(shown);
    }

    // "%.2f" of the price.
    static std::string priceKey(float price);
    static std::string dataFilePath();

private:
    std::set<std::string> m_installedApps;
    std::map<std::string, std::string> m_pendingRewards;
    std::map<std::string, std::string> m_lastShownOfferAppIdForPrice;
    bool m_didChange = false;
};
