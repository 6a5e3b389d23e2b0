/*
 * Keeps the installed app ids, the pending two-for-one rewards keyed by app id, and the last
 * offered app per price. All three live in a property-list file in the documents folder, shared
 * through one lazily created instance. The constructor seeds the set with this app's own URL
 * scheme and then loads the file. getOffersForPrice turns grid items at one price into offers,
 * skipping installed apps and items without an icon, and rotates the list so the app after the
 * last shown one comes first. addPendingOffer records a reward, getCompletedOffers reports rewards
 * whose app is now installed, and removePendingOfferForApp clears one.
 */
#include "Classes/Store/AppsGridOffers.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Store/AppCircleOffer.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SavedFiles.h"
#include "Platform/Foundation/Value.h"

#include <algorithm>
#include <cstdio>

namespace {

std::shared_ptr<AppsGridOffers>& sharedInstance()
{
    // A function-local static created on first use. resetSharedOffers empties it, so the next
    // sharedOffers call builds and loads a fresh instance.
    static std::shared_ptr<AppsGridOffers> shared;
    return shared;
}

// A dictionary of strings to strings, or none when the value is not one.
std::optional<std::map<std::string, std::string>> stringMap(const platform::Value* value)
{
    if (!value || !value->isDictionary())
        return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, entry] : value->asDictionary()) {
        // One non-string entry rejects the whole dictionary, so the member keeps what it held
        // before.
        if (!entry.isString())
            return std::nullopt;
        out[key] = entry.asString();
    }
    return out;
}

platform::Value dictionaryOf(const std::map<std::string, std::string>& map)
{
    platform::Value out = platform::Value::dictionary();
    for (const auto& [key, value] : map)
        out.set(key, value);
    return out;
}

} // namespace

std::shared_ptr<AppsGridOffers> AppsGridOffers::sharedOffers()
{
    std::shared_ptr<AppsGridOffers>& shared = sharedInstance();
    if (!shared)
        shared = std::make_shared<AppsGridOffers>();
    return shared;
}

void AppsGridOffers::resetSharedOffers() { sharedInstance().reset(); }

AppsGridOffers::AppsGridOffers()
{
    // Inserted before loading, so the own scheme is always in the set and is written out with the
    // next save.
    if (std::optional<std::string> own = AppsGridItem::getAppURLScheme())
        m_installedApps.insert(*own);
    loadInstalledApps();
}

std::string AppsGridOffers::dataFilePath() { return platform::Paths::documentsPath(kFileName); }

std::string AppsGridOffers::priceKey(float price)
{
    char key[64];
    // Two decimals form the key, so 0.99f and 0.990001f both give "0.99".
    std::snprintf(key, sizeof key, "%.2f", double(price));
    return key;
}

void AppsGridOffers::loadInstalledApps()
{
    // Installed apps and pending rewards may be in a file that cannot be read: it is kept aside, never
    // saved over.
    std::optional<platform::Value> saved = platform::SavedFiles::read(dataFilePath(),
        [](const platform::Files::Bytes& bytes) { return platform::PropertyList::parseDictionary(bytes); });
    if (!saved)
        return;
    // Each part is read on its own: a missing or malformed part is skipped while the others still
    // load, and ids that are not strings are dropped.
    if (const platform::Value* installed = saved->find(kInstalledKey); installed && installed->isArray()) {
        for (const platform::Value& id : installed->asArray())
            if (id.isString())
                m_installedApps.insert(id.asString());
    }
    if (auto pending = stringMap(saved->find(kPendingKey)))
        m_pendingRewards = std::move(*pending);
    if (auto shown = stringMap(saved->find(kLastShownKey)))
        m_lastShownOfferAppIdForPrice = std::move(*shown);
}

void AppsGridOffers::saveInstalledApps()
{
    platform::Value file = platform::Value::dictionary();
    platform::Value installed = platform::Value::array();
    for (const std::string& id : m_installedApps)
        installed.append(id);
    file.set(kInstalledKey, std::move(installed));
    file.set(kPendingKey, dictionaryOf(m_pendingRewards));
    file.set(kLastShownKey, dictionaryOf(m_lastShownOfferAppIdForPrice));
    // All three parts are written each time, as an XML property list; m_didChange is cleared
    // afterwards.
    platform::PropertyList::write(dataFilePath(), file, platform::PropertyList::Format::Xml);
    m_didChange = false;
}

std::vector<std::string> AppsGridOffers::getInstalledAppsArray() const
{
    return {m_installedApps.begin(), m_installedApps.end()};
}

void AppsGridOffers::updateInstalledAppsFromDeviceGrid()
{
    if (const auto* items = AppsGridNews::sharedAppsGridNews()->getGridItems())
        updateInstalledAppsFromDeviceAndWithGridApps(*items);
}

void AppsGridOffers::updateInstalledAppsFromDeviceAndWithGridApps(
    const std::vector<std::shared_ptr<AppsGridItem>>& items)
{
    // Two passes are counted separately. For example, with 3 ids before, the first pass adds 1
    // (fromServer 4) and the second adds 2 (size 6 > 4): a grid refresh is forced and the file
    // saved. If only the first pass added ids, the file is just saved.
    const size_t before = m_installedApps.size();
    for (const auto& item : items)
        if (item && item->wasAppInstalledOnDevice())
            m_installedApps.insert(item->appId());
    const size_t fromServer = m_installedApps.size();
    for (const auto& item : items)
        if (item && item->isAppInstalled())
            m_installedApps.insert(item->appId());
    if (m_installedApps.size() > fromServer) {
        std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
        // A refresh is forced only while the grid has made at most two requests.
        if (grid->gridRequestsCounter() <= 2) {
            grid->setForceGridRefreshFlag(true);
            // Asked once the grid reply that brought these entries has been handled to its end.
            platform::RunLoop::main().post([weak = std::weak_ptr<AppsGridNews>(grid)] {
                if (std::shared_ptr<AppsGridNews> news = weak.lock())
                    news->updateGridItemsIfNeeded();
            });
        }
        saveInstalledApps();
    } else if (fromServer > before) {
        saveInstalledApps();
    }
}

std::vector<std::shared_ptr<AppCircleOffer>> AppsGridOffers::getOffersForPrice(float price,
    const std::vector<std::shared_ptr<AppsGridItem>>& items)
{
    std::vector<std::shared_ptr<AppCircleOffer>> offers;
    // Unset (-1) and free (0) are no prices: a pack without one must stay for sale, never be earned by a free app.
    if (!(price > 0))
        return offers;
    for (const auto& item : items) {
        // Skips missing items, installed apps, other prices (compared as exact floats) and items
        // with two-for-one disabled.
        if (!item || m_installedApps.count(item->appId()) || item->price() != price || item->isApp2for1Disabled())
            continue;
        std::shared_ptr<platform::Image> icon = item->iconURL() ? AppsGridNews::getGridImage(*item->iconURL())
                                                                : nullptr;
        // Items whose icon image cannot be obtained are left out.
        if (!icon)
            continue;
        item->setIconImage(icon);
        auto offer = std::make_shared<AppCircleOffer>();
        offer->setIsAppsGridOffer(true);
        offer->setAppId(item->appId());
        offer->setAppName(item->getLongAppTitle());
        offer->setAppPrice(item->price());
        offer->setAppIcon(item->iconImage());
        offer->setReferralUrl(item->appStoreURL().value_or(""));
        offers.push_back(std::move(offer));
    }
    // With zero or one offer there is nothing to rotate, and the stored choice is unchanged.
    if (offers.size() <= 1)
        return offers;
    const std::string key = priceKey(price);
    auto last = m_lastShownOfferAppIdForPrice.find(key);
    // First time for this price: the front offer is remembered and the order is kept.
    if (last == m_lastShownOfferAppIdForPrice.end()) {
        m_lastShownOfferAppIdForPrice[key] = offers.front()->appId();
    } else {
        auto shown = std::find_if(offers.begin(), offers.end(),
            [&](const std::shared_ptr<AppCircleOffer>& offer) { return offer->appId() == last->second; });
        if (shown != offers.end()) {
            // For example, offers A, B, C with B last shown rotate to C, A, B, and C is stored. If
            // B is no longer offered, the order and the stored id stay as they are.
            std::rotate(offers.begin(), shown + 1, offers.end());
            last->second = offers.front()->appId();
        }
    }
    // Only flagged, not saved here; the rotation reaches the file at the next save.
    m_didChange = true;
    return offers;
}

void AppsGridOffers::addPendingOffer(const std::string& rewardId, const std::string& appId, float price)
{
    char priceText[64];
    // "%g" prints 0.99 as "0.99" and 2 as "2" for the event.
    std::snprintf(priceText, sizeof priceText, "%g", double(price));
    QzAnalitics::event("InAppPurchase2for1Started", {{"appId", appId}, {"rewardId", rewardId}, {"price", priceText}});
    // One reward per app: a second offer for the same app replaces the first.
    m_pendingRewards[appId] = rewardId;
    saveInstalledApps();
}

std::optional<std::map<std::string, std::string>> AppsGridOffers::getCompletedOffers() const
{
    std::map<std::string, std::string> completed;
    for (const auto& [appId, rewardId] : m_pendingRewards)
        if (AppsGridItem(appId).isAppInstalled())
            completed[appId] = rewardId;
    if (completed.empty())
        return std::nullopt;
    return completed;
}

void AppsGridOffers::removePendingOfferForApp(const std::string& appId)
{
    auto pending = m_pendingRewards.find(appId);
    // An unknown app does nothing: no event is sent and nothing is saved.
    if (pending == m_pendingRewards.end())
        return;
    QzAnalitics::event("InAppPurchase2for1Completed", {{"appId", appId}, {"rewardId", pending->second}});
    m_pendingRewards.erase(pending);
    saveInstalledApps();
}
