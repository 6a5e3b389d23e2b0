#pragma once

#include "Classes/Store/OfferSource.h"
#include "Platform/Services/OfferWallClient.h"

#include <optional>
#include <string>

// The character status's side of the offer wall.
class TapJoyOffersDelegate {
public:
    virtual ~TapJoyOffersDelegate() = default;
    // An offer is about to open: the pending reward must be on disk first.
    virtual void tapJoyWillOpenUrl() = 0;
    // The offer wall paid for the offer opened with this reward id.
    virtual void gotTapJoyPoints(const std::string& rewardId) = 0;
};

// The offer-wall source: asks the offer wall for a featured app, else for a display ad, and hands them
// out; learns of an earned reward through the wall's points, spending all of them to credit the one
// pending reward once. Its own answers go out as "TapJoyOffersLoadSuccess" (object: the offer, a
// std::shared_ptr<AppCircleOffer>) and "TapJoyOffersLoadFailed" (no object). Main thread only.
class TapJoyOffers : public OfferSource, public platform::OfferWallDisplayAdDelegate {
public:
    static constexpr const char* kLoadSuccessNotification = "TapJoyOffersLoadSuccess";
    static constexpr const char* kLoadFailedNotification = "TapJoyOffersLoadFailed";
    // The offer wall is asked at most this often.
    static constexpr double kMinimumQueryInterval = 2.0;

    explicit TapJoyOffers(TapJoyOffersDelegate* characterStatusDelegate,
        std::optional<std::string> lastPendingReward = std::nullopt);
    ~TapJoyOffers() override;
    TapJoyOffers(const TapJoyOffers&) = delete;
    TapJoyOffers& operator=(const TapJoyOffers&) = delete;

    const std::optional<std::string>& lastPendingReward() const { return m_lastPendingReward; }
    void setLastPendingReward(std::optional<std::string> reward) { m_lastPendingReward = std::move(reward); }
    double cachedTime() const { return m_cachedTime; }
    double lastOffersCheckStart() const { return m_lastOffersCheckStart; }
    const std::shared_ptr<AppCircleOffer>& featuredAppOffer() const { return m_featuredAppOffer; }
    const std::shared_ptr<AppCircleOffer>& adAppOffer() const { return m_adAppOffer; }

    bool hasAnOfferInCache() const override;
    // The featured app, else the display ad, else none.
    std::shared_ptr<AppCircleOffer> getNewOfferFromCache() override;
    // Asks the wall for a new offer, unless it was asked, or answered, in the last 2 s.
    void getNewTapJoyOffer();
    void gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer) override;
    void openOfferUrl(const AppCircleOffer& offer, const Cookies& cookies) override;
    // Asks the wall for the player's points (the wall also asks by itself).
    void getTapJoyPoints();

    // The wall's answers.
    void gotTapJoyPoints(int points);
    void gotTapJoyPointsSpentSuccess();
    void gotFeaturedApp(const std::optional<platform::OfferWallFeaturedApp>& app);

    // The display ad's questions.
    std::string adContentSize() const override { return "320x50"; }
    bool shouldRefreshAd() const override { return false; }
    void didFailWithMessage(const std::string& message) override;
    void didReceiveAd(std::shared_ptr<platform::View> adView, const std::string& clickUrl) override;

protected:
    void notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer) override;

private:
    void checkForNewOffersOnTapJoy();
    void getNewDisplayAd();

    TapJoyOffersDelegate* m_characterStatusDelegate;
    std::optional<std::string> m_lastPendingReward;
    double m_cachedTime = 0;
    double m_lastOffersCheckStart = 0;
    std::shared_ptr<AppCircleOffer> m_featuredAppOffer;
    std::shared_ptr<AppCircleOffer> m_adAppOffer;
};
