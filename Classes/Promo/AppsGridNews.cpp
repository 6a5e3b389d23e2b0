/*
 * Drives the content-server fetch of the promotion grid and its configuration.
 * startUpGridLoadSequence and updateGridItemsIfNeeded decide whether to fetch. updateGridItems
 * numbers a POST carrying the standard device keys, the unreported usage time, the cache time and
 * the installed grid app ids. Every outcome (a reply, a failure, or a request never sent) ends in
 * handleGridReply on the main loop. That method drops outdated replies by id, saves and applies a
 * valid JSON object, prefetches icons, feeds the store parts and the pack catalogue, grants the
 * first-run reward and posts the loaded notification. Request ids, the highest successful id and
 * the in-flight usage map are the state these share.
 */
#include "Classes/Promo/AppsGridNews.h"

#include "Classes/Engine/LocalizationLib.h"
#include "Classes/Engine/QzUtils.h"
#include "Classes/Engine/UIDeviceHardware.h"
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/CharacterStatus.h"
#include "Classes/Store/PurchasePacks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/SharedSlot.h"
#include "Platform/Foundation/TextCase.h"
#include "Platform/Net/PercentEscape.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/UI/Screen.h"

#include <cmath>
#include <cstdio>

namespace {

// The first grid reply of a fresh install: the first-install pack when a successful reply says so, else
// the daily pack unless the first reward has been given already.
template <typename Status> void applyFirstRunReward(Status& status, bool success, bool firstInstall)
{
    // A failed first reply still gives the daily pack, once, guarded by the flag, but the status
    // is not saved here.
    if (!success) {
        if (status.didGiveInitialReward())
            return;
        status.awardDailyPack();
        status.setDidGiveInitialReward(true);
        status.checkForPendingRewardsToShowInTopViewController();
        return;
    }
    // On success the first-install pack takes precedence; otherwise the daily pack is given only
    // if not yet given. The flag is set and the status saved either way.
    if (firstInstall)
        status.awardFirstInstallPack();
    else if (!status.didGiveInitialReward())
        status.awardDailyPack();
    status.setDidGiveInitialReward(true);
    status.saveNewStatusNow();
    status.checkForPendingRewardsToShowInTopViewController();
}

platform::SharedSlot<AppsGridNews>& gridNewsSlot()
{
    // The main loop is made first, so that it outlives the holder at exit.
    platform::RunLoop::main();
    // A function-local static, built on first use and always after the main loop.
    static platform::SharedSlot<AppsGridNews> slot;
    return slot;
}

} // namespace

std::shared_ptr<AppsGridNews> AppsGridNews::sharedAppsGridNews() { return gridNewsSlot().get(); }

void AppsGridNews::resetSharedAppsGridNews() { gridNewsSlot().reset(); }

AppsGridNews::AppsGridNews() { loadUsageTimeData(); }

// Cancels a pending unsent-request callback, which captures this raw and would otherwise run on a
// destroyed holder.
AppsGridNews::~AppsGridNews() { platform::RunLoop::main().cancelAll(this); }

// ---- The server

std::optional<std::string> AppsGridNews::contentServerURL()
{
    std::string host = platform::Settings::shared().string(kHostSetting);
    if (host.empty())
        return std::nullopt;
    // Any control character, space or DEL makes the setting unusable, e.g. "my host" or a trailing
    // newline.
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7f) {
            platform::log("AppsGridNews: the setting %s is not a host", kHostSetting);
            return std::nullopt;
        }
    }
    std::string scheme = "https://";
    if (size_t at = host.find("://"); at != std::string::npos) {
        std::string given = platform::lowered(host.substr(0, at + 3));
        if (given != "http://" && given != "https://") {
            platform::log("AppsGridNews: the setting %s names neither http nor https", kHostSetting);
            return std::nullopt;
        }
        scheme = host.substr(0, at + 3);
        host = host.substr(at + 3);
    }
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    if (host.empty() || host.front() == '/') {
        platform::log("AppsGridNews: the setting %s has no host", kHostSetting);
        return std::nullopt;
    }
    return scheme + host;
}

std::optional<std::string> AppsGridNews::gridBaseURL()
{
    std::optional<std::string> server = contentServerURL();
    if (!server)
        return std::nullopt;
    // Either the screen's tablet check or a device model containing "ipad" selects the tablet
    // path.
    bool tablet = platform::Screen::main().isTablet() || isIPad();
    return *server + (tablet ? "/rest/chumly/v1/iPad/" : "/rest/chumly/v1/iPhone/");
}

bool AppsGridNews::isIPad()
{
    return platform::lowered(platform::DeviceIdentity::model()).find("ipad") != std::string::npos;
}

bool AppsGridNews::isRetinaDisplay() { return QzUtils::isRetinaDisplay(); }

std::string AppsGridNews::dataFilePath() { return platform::Paths::documentsPath(kGridFileName); }

std::string AppsGridNews::imageCacheFilePath() { return platform::Paths::documentsPath(kImageCacheFolder); }

std::string AppsGridNews::fillPlaceholder(const std::string& format, const std::string& value)
{
    std::string text = format;
    // Only the first "%@" is replaced; a format without one comes back unchanged.
    if (size_t at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// ---- Query strings

QzURLUtils::Parameters AppsGridNews::genericUrlParameters() const
{
    return {
        {"v", AppsGridItem::getAppVersion()},
        {"model", UIDeviceHardware::platform()},
        {"did", platform::DeviceIdentity::uniqueIdentifier()},
        {"os", platform::DeviceIdentity::systemVersion()},
        {"lc", LocalizationLib::getUserLanguageSetting()},
    };
}

std::string AppsGridNews::createQueryStringFromDict(const std::optional<QzURLUtils::Parameters>& dict) const
{
    return QzURLUtils::createQueryStringFromDict(dict ? *dict : genericUrlParameters());
}

std::string AppsGridNews::createNewsUrlByAddingStdParams(const std::string& url) const
{
    // The address must already carry a query, since only "&" is added.
    return url + "&" + createQueryStringFromDict(std::nullopt);
}

std::string AppsGridNews::createNewsUrlWithParams(const std::string& url, const std::optional<std::string>& appName)
{
    return gridURL(url, appName, getUserUsageTimeForUrl());
}

std::string AppsGridNews::gridURL(const std::string& url, const std::optional<std::string>& appName,
    int64_t usage) const
{
    QzURLUtils::Parameters params = genericUrlParameters();
    // An absent app name is still sent, as an empty value.
    params.emplace_back("appname", appName.value_or(""));
    params.emplace_back("ut", std::to_string(usage));
    // last_update is Grid.json's modification time, "0" before the file first exists.
    params.emplace_back("last_update", getFileLastUpdatedTime(dataFilePath()));
    return url + "?" + createQueryStringFromDict(params);
}

std::string AppsGridNews::getFileLastUpdatedTime(const std::string& path)
{
    std::optional<double> time = platform::Files::modificationTime(path);
    if (!time)
        return "0";
    char text[64];
    // %.0f rounds to whole seconds: 123.6 gives "124".
    std::snprintf(text, sizeof text, "%.0f", *time);
    return text;
}

// ---- Fetching

bool AppsGridNews::isCacheStale() const
{
    std::optional<double> modified = platform::Files::modificationTime(dataFilePath());
    // A missing file is always stale. fabs also makes a file dated more than a day in the future
    // stale.
    return !modified || std::fabs(platform::Clock::now() - *modified) > kCacheLifetime;
}

void AppsGridNews::startUpGridLoadSequence()
{
    // A changed counter means updateGridItemsIfNeeded sent or tried a request, and handleGridReply
    // will post the notification, so posting here would announce twice.
    int32_t before = m_gridRequestsCounter;
    updateGridItemsIfNeeded();
    // A request that went out (or could not be sent) posts the notification with its reply.
    if (m_gridRequestsCounter != before || m_gridUpdateInProgress)
        return;
    if (!m_appsGridItems)
        updateAppsGridFromFile();
    platform::NotificationCenter::defaultCenter().post(kGridHasBeenLoadedNotification);
}

void AppsGridNews::updateGridItemsIfNeeded()
{
    // A forced refresh skips both the staleness test and the one-minute limit, and is used up by
    // this one request.
    if (m_forceGridRefreshFlag) {
        m_forceGridRefreshFlag = false;
        updateGridItems();
        return;
    }
    // Example: with the cache 25 hours old and the last check 30 s ago, nothing is sent; after 60
    // s a request goes out.
    if (isCacheStale() && std::fabs(platform::Clock::now() - m_lastDateCheck) >= kMinimumCheckInterval)
        updateGridItems();
}

void AppsGridNews::updateGridItems()
{
    // Stamped before anything can fail, so an unsent request also counts toward the one-minute
    // limit.
    m_lastDateCheck = platform::Clock::now();
    // Ids grow from 1; handleGridReply compares them to drop replies older than one already
    // applied.
    int32_t requestId = ++m_gridRequestsCounter;
    m_gridUpdateInProgress = true;
    std::optional<std::string> base = gridBaseURL();
    if (!base) {
        platform::log("AppsGridNews: no content server is set (setting \"%s\"); the grid stays as cached",
            kHostSetting);
        reportUnsentRequest(requestId);
        return;
    }
    int64_t usage = getUserUsageTimeForUrl();
    // The reported seconds are kept by request id until that reply is handled.
    m_usageTimeInFlight[requestId] = usage;
    std::string url = gridURL(*base, AppsGridItem::getAppURLScheme(), usage);

    std::shared_ptr<AsyncHttpRequest> request = AsyncHttpRequest::initWithURL(url, "POST");
    std::weak_ptr<AppsGridNews> weak = weak_from_this();
    // The callback holds the holder weakly, so a holder reset while the request is out is not kept
    // alive, and its reply is then dropped.
    request->setCallback([weak](AsyncHttpRequest& reply) {
        if (std::shared_ptr<AppsGridNews> self = weak.lock())
            self->updateGridItemsCallback(reply);
    });
    request->setTimeoutInterval(kGridRequestTimeout);
    request->setRequestId(requestId);
    // The ids are the server's own, but escaped so that none can change the body's shape.
    std::string body = "ia=";
    // When set, the hook replaces the shared offers as the source of installed ids.
    std::vector<std::string> installed = m_storeHooks.installedAppIds
        ? m_storeHooks.installedAppIds()
        : AppsGridOffers::sharedOffers()->getInstalledAppsArray();
    for (size_t i = 0; i < installed.size(); ++i) {
        if (i > 0)
            body += ',';
        // Everything but unreserved characters is escaped, so a ',' or '&' inside an id cannot add
        // entries or fields.
        body += platform::percentEscape(installed[i], "-._~");
    }
    // A refused send still needs a reply, so that the in-progress flag is cleared and the
    // notification posted.
    if (!request->sendRequestWithBody(body))
        reportUnsentRequest(requestId);
}

void AppsGridNews::reportUnsentRequest(int32_t requestId)
{
    // Answered on the next turn, as a reply would be, never from inside the call that asked: at launch the
    // character status and the scene are made after the request, and its failure needs both.
    platform::RunLoop::main().performAfter(this, kUnsentRequestSelector, 0,
        [this, requestId] { handleGridReply(requestId, false, std::nullopt); });
}

void AppsGridNews::updateGridItemsCallback(AsyncHttpRequest& request)
{
    bool success = request.isHTTPSuccess();
    if (!success) {
        // A reply that broke off or timed out after its headers has a status too: the transport's reason
        // comes first.
        if (request.httpError() || request.httpStatus() <= 0)
            platform::log("AppsGridNews: the grid request failed: %s", request.getErrorString().c_str());
        else
            platform::log("AppsGridNews: the grid request failed with HTTP status %d", int(request.httpStatus()));
    }
    // A body is passed only on success, so a failed reply's text is never parsed as configuration.
    handleGridReply(request.requestId(), success, success ? request.getDataAsString() : std::nullopt);
}

void AppsGridNews::handleGridReply(int32_t requestId, bool httpSuccess, const std::optional<std::string>& body)
{
    // Only a successful reply raises the mark, so a failure never hides an older success.
    if (httpSuccess && requestId > m_gridRequestsMaxIdCompleted)
        m_gridRequestsMaxIdCompleted = requestId;
    // Example: requests 1 and 2 are out and 2 succeeds first, so the mark is 2. Reply 1 then has 1
    // < 2 and only settles its usage. A reply equal to the mark, or a failure newer than it, goes
    // on.
    if (requestId < m_gridRequestsMaxIdCompleted) {
        // A newer reply has been handled: this one changes nothing but the usage count it carried.
        if (httpSuccess)
            usageTimeGridUpdateSuccess(requestId);
        else
            m_usageTimeInFlight.erase(requestId);
        return;
    }
    // Checked before the write below, so a missing Grid.json marks the first run.
    bool firstRun = !platform::Files::exists(dataFilePath());

    // Only a JSON object replaces the cached configuration; anything else (a portal's page, broken text)
    // counts as a failed reply.
    std::optional<platform::Value> config;
    if (httpSuccess) {
        if (body)
            config = platform::Json::parse(*body);
        if (!config || !config->isDictionary()) {
            platform::log("AppsGridNews: the grid reply is not a JSON object; keeping the cached grid");
            config.reset();
        }
    }

    // Nothing is written on failure, and the cached file is read only if no entries are in memory
    // yet.
    if (!config) {
        usageTimeGridUpdateFailure(requestId);
        if (firstRun)
            giveFirstRunReward(false);
        // The observers of the notification go on with the cached configuration.
        if (!m_appsGridItems)
            updateAppsGridFromFile();
    } else {
        // A failed write is only logged: the new configuration is still applied, while the old
        // file keeps its time.
        if (!platform::Files::writeAtomically(dataFilePath(), *body))
            platform::log("AppsGridNews: could not write %s", dataFilePath().c_str());
        applyConfiguration(*config);
        // m_appsGridItems is dereferenced here, so applyConfiguration must leave it set.
        for (const std::shared_ptr<AppsGridItem>& item : *m_appsGridItems) {
            if (item->iconURL())
                getGridImage(*item->iconURL(), [](AsyncHttpRequest& reply) { iconLoadCallback(reply); });
        }
        getGridItemButtonImage(*m_appsGridItems);
        usageTimeGridUpdateSuccess(requestId);
        // When set, the hook replaces the shared offers.
        if (m_storeHooks.gridAppsLoaded)
            m_storeHooks.gridAppsLoaded(*m_appsGridItems);
        else
            AppsGridOffers::sharedOffers()->updateInstalledAppsFromDeviceAndWithGridApps(*m_appsGridItems);
        // The pack catalogue may be absent, and the overrides may be none, which is passed on as
        // is.
        if (std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks())
            packs->updatePurchasePacksFromGrid(m_purchasePacksJSON);
        if (firstRun)
            giveFirstRunReward(true);
        // Cleared once a reply is applied, so the first-install pack can go only with the first
        // applied reply.
        m_firstInstall = false;
    }
    // Every path that is not dropped above reaches this point, so each handled reply clears the
    // flag and posts exactly once.
    m_gridUpdateInProgress = false;
    platform::NotificationCenter::defaultCenter().post(kGridHasBeenLoadedNotification);
}

void AppsGridNews::giveFirstRunReward(bool success)
{
    // A set hook replaces the character status even when it returns null, and then no reward is
    // given.
    if (m_storeHooks.firstRunRewards) {
        if (GridFirstRunRewards* stand = m_storeHooks.firstRunRewards())
            applyFirstRunReward(*stand, success, m_firstInstall);
        return;
    }
    // Without an app delegate or a character status, no reward is given.
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    if (CharacterStatus* status = app ? app->characterStatus().get() : nullptr)
        applyFirstRunReward(*status, success, m_firstInstall);
}
