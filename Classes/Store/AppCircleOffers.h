#pragma once

#include "Classes/Engine/PermutationGenerator.h"
#include "Classes/Store/OfferSource.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AsyncHttpRequest;
class CharacterStatus;

// The offer service's source: fetches recommended apps from the service's REST interface, hands them out
// in a shuffled cycle, and opens an offer with reward cookies whose timestamp it keeps. At launch it asks
// the service which of those installs completed and credits their packs: the reward type credited is the
// one kept here when the offer opened (a tube's offer pack, "tube1" to "tube4"), never one a reply names.
//
// Settings: "offerServiceURL" (the service's base address, http or https), "offerServiceAccessCode",
// "offerServiceKeyPhone" and "offerServiceKeyTablet"; none has a built-in value, and without the address
// nothing is sent. Make it with std::make_shared (or initWithInstallSet). Main thread only.
class AppCircleOffers : public OfferSource {
public:
    static constexpr const char* kServiceURLSetting = "offerServiceURL";
    static constexpr const char* kAccessCodeSetting = "offerServiceAccessCode";
    static constexpr const char* kKeyPhoneSetting = "offerServiceKeyPhone";
    static constexpr const char* kKeyTabletSetting = "offerServiceKeyTablet";
    static constexpr const char* kRecommendationsPath = "/appCircle/getRecommendations";
    static constexpr const char* kInstallsPath = "/rewards/Installs";
    // A kept timestamp older than this is dropped: its install is never credited.
    static constexpr double kInstallLifetime = 86400;
    static constexpr double kCacheLifetime = 600;
    static constexpr double kMinimumRequestInterval = 60;

    // Opened offers: cookie timestamp -> the reward type kept when the offer opened (empty when a file of
    // an older version kept none).
    using Installs = std::map<std::string, std::string>;
    // What a completed-installs reply says of one install.
    struct CompletedInstall {
        std::optional<std::string> rewardType;
        std::optional<std::string> timestamp;
    };

    AppCircleOffers() = default;
    // Restores the opened offers, drops those older than a day and asks the service about the rest.
    static std::shared_ptr<AppCircleOffers> initWithInstallSet(Installs installs, CharacterStatus* status);
    ~AppCircleOffers() override;

    void setCharacterStatus(CharacterStatus* status) { m_characterStatus = status; }
    std::set<std::string> installTimestampKeys() const;
    const Installs& installs() const { return m_installs; }
    // Keeps the opened offers, then drops those older than a day.
    void setInstalls(Installs installs);
    void addInstallForTimestamp(const std::string& timestamp, const std::string& rewardType);
    void removeInstallForTimestamp(const std::string& timestamp);

    bool hasAnOfferInCache() const override { return !m_cachedOffers.empty(); }
    std::shared_ptr<AppCircleOffer> getNewOfferFromCache() override;
    // The next cached offer while the cache is fresh, else new recommendations. A waiting delegate gets none
    // at once when no request can be sent.
    void getNewFluryOffer();
    void gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer) override;
    void openOfferUrl(const AppCircleOffer& offer, const Cookies& cookies) override;
    // Opens the offer with fresh cookies for the reward. Nothing calls it.
    void openOfferUrl(const AppCircleOffer& offer, const std::string& rewardType, int32_t amount);
    const std::vector<std::shared_ptr<AppCircleOffer>>& cachedOffers() const { return m_cachedOffers; }
    double cachedTime() const { return m_cachedTime; }
    double lastOffersCheckStart() const { return m_lastOffersCheckStart; }

    // {"rewardtype": type, "amount": "%d", "timestamp": now as "%.3f"}.
    static Cookies getUserCookiesForOffer(const std::string& rewardType, int32_t amount);
    // "c_<key>=<value>" per cookie, both percent-escaped, joined by "&"; none for none.
    static std::optional<std::string> createCookiesQueryStringFromDict(const std::optional<Cookies>& cookies);
    // The query of fresh cookies for the reward. Nothing calls it.
    static std::string getUserCookiesStringForOffer(const std::string& rewardType, int32_t amount);
    // The offer's address with the cookies' query after "?", or after "&" when it has a query already.
    static std::string offerAddressWithCookies(const std::string& referralUrl, const Cookies& cookies);

    // The two requests' addresses (every value escaped); none without the service's address.
    static std::optional<std::string> recommendationsURL(const std::optional<std::string>& wanIp);
    static std::optional<std::string> installsURL();
    // A recommendations reply: the offers of "recommendation"; none when the text is no JSON object.
    static std::optional<std::vector<std::shared_ptr<AppCircleOffer>>> parseRecommendations(const std::string& text);
    // A completed-installs reply: each install's "rewardtype" and "timestamp" cookies; none when the text is
    // no JSON object.
    static std::optional<std::vector<CompletedInstall>> parseCompletedInstalls(const std::string& text);
    // Whether a reward type may be credited for an install: a tube's offer pack.
    static bool isInstallRewardType(const std::string& rewardType);

    void flurryOffersAPICallback(AsyncHttpRequest& request);
    void flurryInstallsAPICallback(AsyncHttpRequest& request);
    // The reply's installs against the kept ones; answers how many packs were credited.
    int creditCompletedInstalls(const std::vector<CompletedInstall>& completed);

private:
    void checkForExpiredInstalls();
    // False when nothing was sent.
    bool checkForNewOffersOnFlurryServer();
    void checkForNewInstallsOnFlurryServer();
    bool send(const std::string& url, void (AppCircleOffers::*callback)(AsyncHttpRequest&));

    Installs m_installs;
    CharacterStatus* m_characterStatus = nullptr;
    std::vector<std::shared_ptr<AppCircleOffer>> m_cachedOffers;
    std::optional<PermutationGenerator<std::shared_ptr<AppCircleOffer>>> m_cachedOffersPerm;
    double m_cachedTime = 0;
    double m_lastOffersCheckStart = 0;
};
