/*
 * Fetches recommended apps from an HTTP offer service, caches them for kCacheLifetime seconds and
 * hands them out through a PermutationGenerator. Each opened offer's cookie timestamp and reward
 * type are kept so that a later installs request can credit packs. Requests go through send, which
 * binds a member callback to a weak pointer. initWithInstallSet restores kept installs, dropping
 * expired ones, before it asks which installs completed. Replies are parsed by static helpers:
 * offers go through gotNewCurrentOffer to the delegate, and completed installs go through
 * creditCompletedInstalls to the CharacterStatus.
 */
#include "Classes/Store/AppCircleOffers.h"

#include "Classes/Engine/JSONArrayExt.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Classes/Store/AppCircleOffer.h"
#include "Classes/Store/CharacterStatus.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Net/PercentEscape.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string escaped(const std::string& text) { return platform::percentEscape(text, "-._~"); }

// Joins pairs in the given order as key=value with "&" between them, both sides escaped. For
// example, {{"a","1"},{"b","2"}} gives "a=1&b=2", and an empty list gives an empty string.
std::string query(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty())
            out += '&';
        out.append(escaped(key)).append("=").append(escaped(value));
    }
    return out;
}

// The service's base address: http or https, nothing a request could not carry, no trailing "/".
std::optional<std::string> serviceURL()
{
    std::string url = platform::Settings::shared().string(AppCircleOffers::kServiceURLSetting);
    // An empty setting means there is no service, so no request of either kind is made.
    if (url.empty())
        return std::nullopt;
    bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    // The prefix test and the per-byte test fold into one flag: a control byte, space, DEL, "?" or
    // "#" anywhere rejects the address, since paths and queries are appended to it.
    for (unsigned char c : url)
        web = web && c > 0x20 && c != 0x7f && c != '?' && c != '#';
    if (!web) {
        platform::log("AppCircleOffers: the setting %s is no http or https address",
            AppCircleOffers::kServiceURLSetting);
        return std::nullopt;
    }
    while (url.back() == '/')
        url.pop_back();
    return url;
}

std::string deviceKey()
{
    // Tablets and phones use separate API keys; the same tablet test picks the platform value in
    // recommendationsURL.
    bool tablet = platform::Screen::main().isTablet();
    return platform::Settings::shared().string(
        tablet ? AppCircleOffers::kKeyTabletSetting : AppCircleOffers::kKeyPhoneSetting);
}

std::string accessCode() { return platform::Settings::shared().string(AppCircleOffers::kAccessCodeSetting); }

} // namespace

std::shared_ptr<AppCircleOffers> AppCircleOffers::initWithInstallSet(Installs installs, CharacterStatus* status)
{
    // The object must be owned by a shared_ptr before send runs, because send takes
    // weak_from_this. setInstalls prunes expired entries first, so a set that is entirely expired
    // sends no installs request.
    auto offers = std::make_shared<AppCircleOffers>();
    offers->setCharacterStatus(status);
    offers->setInstalls(std::move(installs));
    if (!offers->m_installs.empty())
        offers->checkForNewInstallsOnFlurryServer();
    return offers;
}

AppCircleOffers::~AppCircleOffers() = default;

// ---- Opened offers

std::set<std::string> AppCircleOffers::installTimestampKeys() const
{
    std::set<std::string> keys;
    for (const auto& [timestamp, type] : m_installs)
        keys.insert(timestamp);
    return keys;
}

void AppCircleOffers::setInstalls(Installs installs)
{
    m_installs = std::move(installs);
    checkForExpiredInstalls();
}

void AppCircleOffers::addInstallForTimestamp(const std::string& timestamp, const std::string& rewardType)
{
    // The same timestamp added twice keeps only the last reward type. Two opens that give the same
    // "%.3f" clock text therefore share one entry.
    m_installs[timestamp] = rewardType;
}

void AppCircleOffers::removeInstallForTimestamp(const std::string& timestamp) { m_installs.erase(timestamp); }

void AppCircleOffers::checkForExpiredInstalls()
{
    const double now = platform::Clock::now();
    for (auto it = m_installs.begin(); it != m_installs.end();) {
        // A timestamp that is no number reads as 0, which is long expired.
        double opened = std::strtod(it->first.c_str(), nullptr);
        // For example, with kInstallLifetime 86400, an offer opened at 1000 is dropped once now
        // exceeds 87400; one opened exactly 86400 ago stays.
        if (now - opened > kInstallLifetime)
            it = m_installs.erase(it);
        else
            ++it;
    }
}

// ---- Offers

std::shared_ptr<AppCircleOffer> AppCircleOffers::getNewOfferFromCache()
{
    // Gives null when no recommendations are cached; otherwise it gives the generator's next
    // offer. The generator exists only for a non-empty list.
    if (m_cachedOffers.empty() || !m_cachedOffersPerm)
        return nullptr;
    return m_cachedOffersPerm->nextObject();
}

void AppCircleOffers::getNewFluryOffer()
{
    // A cache older than kCacheLifetime, or never filled (m_cachedTime starts at 0), triggers a
    // request instead. The reply later calls gotNewCurrentOffer itself.
    if (platform::Clock::now() - m_cachedTime > kCacheLifetime) {
        // Whoever waits for an offer is answered at once when none can be asked for.
        if (!checkForNewOffersOnFlurryServer() && delegate())
            gotNewCurrentOffer(nullptr);
        return;
    }
    // A fresh cache answers at once, with null when the last reply listed no offers.
    gotNewCurrentOffer(getNewOfferFromCache());
}

bool AppCircleOffers::checkForNewOffersOnFlurryServer()
{
    std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
    // There is no request unless the app circle is enabled and the WAN address, which the request
    // carries, is known.
    if (!grid->appCircleEnabled() || !grid->my_WAN_IP())
        return false;
    // Throttles sends: within kMinimumRequestInterval of the last successful send, nothing goes
    // out and false is returned. For example, a send at 100 blocks further sends until 160.
    if (platform::Clock::now() - m_lastOffersCheckStart < kMinimumRequestInterval)
        return false;
    std::optional<std::string> url = recommendationsURL(grid->my_WAN_IP());
    if (!url || !send(*url, &AppCircleOffers::flurryOffersAPICallback))
        return false;
    // Stamped only after the request went out, so a failed send does not block the next try.
    m_lastOffersCheckStart = platform::Clock::now();
    return true;
}

void AppCircleOffers::checkForNewInstallsOnFlurryServer()
{
    // Without a service address nothing is sent, and the kept installs stay untouched.
    if (std::optional<std::string> url = installsURL())
        send(*url, &AppCircleOffers::flurryInstallsAPICallback);
}

bool AppCircleOffers::send(const std::string& url, void (AppCircleOffers::*callback)(AsyncHttpRequest&))
{
    std::shared_ptr<AsyncHttpRequest> request = AsyncHttpRequest::initWithStringURL(url);
    // The callback holds only a weak pointer: if this object is destroyed before the reply
    // arrives, lock fails and the reply is ignored.
    std::weak_ptr<OfferSource> weak = weak_from_this();
    request->setCallback([weak, callback](AsyncHttpRequest& reply) {
        // weak_from_this yields the OfferSource base, so the pointer is cast back before the
        // member callback is invoked on it.
        if (auto self = std::static_pointer_cast<AppCircleOffers>(weak.lock()))
            ((*self).*callback)(reply);
    });
    if (request->sendRequest())
        return true;
    platform::log("AppCircleOffers: cannot ask the offer service: %s", request->getErrorString().c_str());
    return false;
}

void AppCircleOffers::gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer)
{
    // Stored even when null, so a failed or empty reply clears the previous current offer.
    m_currentOffer = offer;
    if (!offer) {
        // Null is announced even when there is no delegate.
        notifyNewOfferAvailable(nullptr);
        return;
    }
    // Without a delegate, a non-null offer is kept but nobody is told.
    if (!delegate())
        return;
    // An offer with an icon URL but no loaded image goes to the icon loader first. Any other
    // offer, including one with no icon URL, is announced at once.
    if (!offer->appIcon() && !offer->appIconURL().empty())
        flurryOfferLoadAppIcon(offer);
    else
        notifyNewOfferAvailable(offer);
}

void AppCircleOffers::openOfferUrl(const AppCircleOffer& offer, const Cookies& cookies)
{
    std::string address = offerAddressWithCookies(offer.referralUrl(), cookies);
    auto timestamp = cookies.find("timestamp");
    auto reward = cookies.find("rewardtype");
    // Only cookies with a timestamp are kept as an install, because the installs reply is matched
    // on that timestamp. A missing rewardtype is kept as an empty string.
    if (timestamp != cookies.end())
        addInstallForTimestamp(timestamp->second, reward != cookies.end() ? reward->second : std::string());
    // The CharacterStatus is told before the address is opened.
    if (m_characterStatus)
        m_characterStatus->tapJoyWillOpenUrl();
    if (platform::Application* application = platform::Application::shared())
        application->openURL(address);
}

void AppCircleOffers::openOfferUrl(const AppCircleOffer& offer, const std::string& rewardType, int32_t amount)
{
    // Fresh cookies carry a new timestamp, so each call keeps a new install entry.
    openOfferUrl(offer, getUserCookiesForOffer(rewardType, amount));
}

// ---- Replies

void AppCircleOffers::flurryOffersAPICallback(AsyncHttpRequest& request)
{
    std::shared_ptr<AppCircleOffer> offer;
    // A failed HTTP status and an unparsable body both end in the logging branch below.
    std::optional<std::string> body = request.isHTTPSuccess() ? request.getDataAsString() : std::nullopt;
    std::optional<std::vector<std::shared_ptr<AppCircleOffer>>> offers = body ? parseRecommendations(*body)
                                                                              : std::nullopt;
    if (offers) {
        // A parsed reply replaces the cache even when it lists no offers. The generator is reset
        // and rebuilt from the new list, so it never walks the old one.
        m_cachedOffers = std::move(*offers);
        m_cachedOffersPerm.reset();
        if (!m_cachedOffers.empty())
            m_cachedOffersPerm.emplace(m_cachedOffers);
        // The time is set for an empty list too, so for kCacheLifetime an empty cache answers null
        // without asking again.
        m_cachedTime = platform::Clock::now();
        offer = getNewOfferFromCache();
    } else {
        platform::log("AppCircleOffers: no recommendations (HTTP %d); the cache stays", request.httpStatus());
    }
    // Null after a failure or an empty list, which clears the current offer and notifies.
    gotNewCurrentOffer(offer);
}

void AppCircleOffers::flurryInstallsAPICallback(AsyncHttpRequest& request)
{
    std::optional<std::string> body = request.isHTTPSuccess() ? request.getDataAsString() : std::nullopt;
    std::optional<std::vector<CompletedInstall>> completed = body ? parseCompletedInstalls(*body) : std::nullopt;
    // Kept installs are left as they are on failure, so they can still be credited later.
    if (!completed) {
        platform::log("AppCircleOffers: no completed installs (HTTP %d); asked again at the next launch",
            request.httpStatus());
        return;
    }
    // The pending-rewards display is triggered only when at least one pack was credited.
    if (creditCompletedInstalls(*completed) > 0 && m_characterStatus)
        m_characterStatus->checkForPendingRewardsToShowInTopViewController();
}

int AppCircleOffers::creditCompletedInstalls(const std::vector<CompletedInstall>& completed)
{
    int credited = 0;
    // For example, with kept {"12.000":"tube2"} and a reply install {timestamp "12.000",
    // rewardtype "tube1"}, the mismatch is logged, "tube2" is credited and the entry is removed.
    for (const CompletedInstall& install : completed) {
        // Installs with no timestamp cookie, or with one not kept here (never opened, or already
        // expired), are skipped.
        if (!install.timestamp)
            continue;
        auto kept = m_installs.find(*install.timestamp);
        if (kept == m_installs.end())
            continue;
        // The kept type decides; a file of an older version kept none, and then only a tube's pack counts.
        std::string rewardType = kept->second.empty() ? install.rewardType.value_or("") : kept->second;
        if (install.rewardType && *install.rewardType != rewardType)
            platform::
                log("AppCircleOffers: an install reply names \"%s\" for an offer of \"%s\"; the offer's is credited",
                    install.rewardType->c_str(), rewardType.c_str());
        // Erased before the type check, so an uncreditable type is never asked about again. A
        // timestamp repeated within one reply credits only once.
        m_installs.erase(kept);
        if (!isInstallRewardType(rewardType)) {
            platform::log("AppCircleOffers: \"%s\" is no install reward; nothing credited", rewardType.c_str());
            continue;
        }
        ++credited;
        if (m_characterStatus)
            m_characterStatus->didPurchasePackWithId(rewardType);
    }
    return credited;
}

bool AppCircleOffers::isInstallRewardType(const std::string& rewardType)
{
    // Exactly these four strings pass; any other, including empty, is rejected.
    return rewardType == "tube1" || rewardType == "tube2" || rewardType == "tube3" || rewardType == "tube4";
}

std::optional<std::vector<std::shared_ptr<AppCircleOffer>>> AppCircleOffers::parseRecommendations(
    const std::string& text)
{
    std::optional<platform::Value> json = platform::Json::parse(text);
    // Only a top-level JSON object counts as a reply. A missing "recommendation" yields an empty
    // list rather than none, and that list still replaces the cache.
    if (!json || !json->isDictionary())
        return std::nullopt;
    std::vector<std::shared_ptr<AppCircleOffer>> offers;
    for (const platform::Value& element :
        JSONArrayExt::getArrayFromJSONDict(*json, "recommendation").value_or(platform::Value::Array{}))
        if (element.isDictionary())
            offers.push_back(std::make_shared<AppCircleOffer>(element));
    return offers;
}

std::optional<std::vector<AppCircleOffers::CompletedInstall>> AppCircleOffers::parseCompletedInstalls(
    const std::string& text)
{
    std::optional<platform::Value> json = platform::Json::parse(text);
    if (!json || !json->isDictionary())
        return std::nullopt;
    std::vector<CompletedInstall> installs;
    for (const platform::Value& install :
        JSONArrayExt::getArrayFromJSONDict(*json, "incentivizedInstall").value_or(platform::Value::Array{})) {
        // Each install entry yields one CompletedInstall, even one with no cookies; unset fields
        // are skipped by creditCompletedInstalls.
        CompletedInstall completed;
        for (const platform::Value& cookie :
            JSONArrayExt::getArrayFromJSONDict(install, "cookie").value_or(platform::Value::Array{})) {
            std::optional<std::string> name = JSONArrayExt::getStringFromJSONDict(cookie, "@name");
            std::optional<std::string> value = JSONArrayExt::getStringFromJSONDict(cookie, "@value");
            // Cookies are objects with "@name" and "@value". Other names are ignored, and a
            // repeated name keeps its last value.
            if (name == "rewardtype")
                completed.rewardType = value;
            else if (name == "timestamp")
                completed.timestamp = value;
        }
        installs.push_back(std::move(completed));
    }
    return installs;
}

// ---- Addresses

AppCircleOffers::Cookies AppCircleOffers::getUserCookiesForOffer(const std::string& rewardType, int32_t amount)
{
    // 16 bytes hold any int32_t in decimal: "-2147483648" is 11 characters plus the terminator.
    char amountText[16];
    std::snprintf(amountText, sizeof amountText, "%d", amount);
    char timestamp[64];
    // This text is both the cookie sent with the offer and the key under which openOfferUrl keeps
    // the install.
    std::snprintf(timestamp, sizeof timestamp, "%.3f", platform::Clock::now());
    return {{"rewardtype", rewardType}, {"amount", amountText}, {"timestamp", timestamp}};
}

std::optional<std::string> AppCircleOffers::createCookiesQueryStringFromDict(const std::optional<Cookies>& cookies)
{
    if (!cookies)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : *cookies)
        pairs.emplace_back("c_" + key, value);
    return query(pairs);
}

std::string AppCircleOffers::getUserCookiesStringForOffer(const std::string& rewardType, int32_t amount)
{
    return createCookiesQueryStringFromDict(getUserCookiesForOffer(rewardType, amount)).value_or("");
}

std::string AppCircleOffers::offerAddressWithCookies(const std::string& referralUrl, const Cookies& cookies)
{
    std::string cookieQuery = createCookiesQueryStringFromDict(cookies).value_or("");
    // With no cookies, the referral address is returned as it is.
    if (cookieQuery.empty())
        return referralUrl;
    // The fragment, if any, stays last.
    size_t hash = referralUrl.find('#');
    std::string base = referralUrl.substr(0, hash);
    std::string fragment = hash == std::string::npos ? "" : referralUrl.substr(hash);
    const char* separator = base.find('?') == std::string::npos ? "?"
        : (base.back() == '?' || base.back() == '&')            ? ""
                                                                : "&";
    return base + separator + cookieQuery + fragment;
}

std::optional<std::string> AppCircleOffers::recommendationsURL(const std::optional<std::string>& wanIp)
{
    std::optional<std::string> base = serviceURL();
    if (!base)
        return std::nullopt;
    bool tablet = platform::Screen::main().isTablet();
    // Carries the WAN address (empty when absent) and IPAD or IPHONE, chosen by the screen.
    return *base + kRecommendationsPath + "?"
        + query({{"apiAccessCode", accessCode()}, {"apiKey", deviceKey()},
            {"udid", platform::DeviceIdentity::uniqueIdentifier()}, {"platform", tablet ? "IPAD" : "IPHONE"},
            {"ipAddress", wanIp.value_or("")}});
}

std::optional<std::string> AppCircleOffers::installsURL()
{
    std::optional<std::string> base = serviceURL();
    if (!base)
        return std::nullopt;
    // This request uses the name "UDID" rather than "udid", and sends "IPHONE" as phoneIdPrefix on
    // every device.
    return *base + kInstallsPath + "?"
        + query({{"apiAccessCode", accessCode()}, {"apiKey", deviceKey()},
            {"UDID", platform::DeviceIdentity::uniqueIdentifier()}, {"phoneIdPrefix", "IPHONE"}});
}
