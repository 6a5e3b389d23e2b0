/*
 * Gets offers from the offer wall in two steps: a featured app is asked for first, and when none
 * comes or it repeats the cached one, a display ad is asked for instead. Each new offer becomes
 * the current offer and is announced once its icon is in hand, while throttled asks and display-ad
 * failures post the failure notification. Separately, opening an offer records its reward cookie
 * as the pending reward; the wall's points reply then spends all points, and the spent reply
 * credits that reward once to the character status.
 */
#include "Classes/Store/TapJoyOffers.h"

#include "Classes/Store/AppCircleOffer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/View.h"

namespace {

void postLoadFailed() { platform::NotificationCenter::defaultCenter().post(TapJoyOffers::kLoadFailedNotification); }

} // namespace

TapJoyOffers::TapJoyOffers(TapJoyOffersDelegate* characterStatusDelegate, std::optional<std::string> lastPendingReward)
    : m_characterStatusDelegate(characterStatusDelegate)
    , m_lastPendingReward(std::move(lastPendingReward))
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // A points note without an int object counts as 0, which spends nothing.
    center.addObserver(this, platform::OfferWallClient::kPoints, [this](const platform::Notification& note) {
        const int* points = note.objectAs<int>();
        gotTapJoyPoints(points ? *points : 0);
    });
    center.addObserver(this, platform::OfferWallClient::kPointsSpent,
        [this](const platform::Notification&) { gotTapJoyPointsSpentSuccess(); });
    center.addObserver(this, platform::OfferWallClient::kFeaturedApp, [this](const platform::Notification& note) {
        // A missing object reads as no featured app, which falls through to the display ad.
        const auto* app = note.objectAs<std::optional<platform::OfferWallFeaturedApp>>();
        gotFeaturedApp(app ? *app : std::nullopt);
    });
}

TapJoyOffers::~TapJoyOffers()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::OfferWallClient::shared().detachDisplayAdDelegate(this);
}

bool TapJoyOffers::hasAnOfferInCache() const { return m_featuredAppOffer || m_adAppOffer; }

std::shared_ptr<AppCircleOffer> TapJoyOffers::getNewOfferFromCache()
{
    return m_featuredAppOffer ? m_featuredAppOffer : m_adAppOffer;
}

void TapJoyOffers::getNewTapJoyOffer()
{
    // m_cachedTime is set only when a featured app arrives, so an answer within the last 2 s ends
    // the request with the failure notification instead of a new ask.
    if (platform::Clock::now() - m_cachedTime < kMinimumQueryInterval) {
        postLoadFailed();
        return;
    }
    checkForNewOffersOnTapJoy();
}

void TapJoyOffers::checkForNewOffersOnTapJoy()
{
    // A second throttle, on asks: two calls 1 s apart send only one query, and the second gets the
    // failure notification.
    if (platform::Clock::now() - m_lastOffersCheckStart < kMinimumQueryInterval) {
        postLoadFailed();
        return;
    }
    platform::OfferWallClient& client = platform::OfferWallClient::shared();
    client.setFeaturedAppDisplayCount(-1);
    // The start is noted before the ask: a client that answers at once sees the query as sent.
    m_lastOffersCheckStart = platform::Clock::now();
    client.requestFeaturedApp(platform::DeviceIdentity::uniqueIdentifier());
}

void TapJoyOffers::gotFeaturedApp(const std::optional<platform::OfferWallFeaturedApp>& app)
{
    if (app) {
        m_cachedTime = platform::Clock::now();
        auto offer = std::make_shared<AppCircleOffer>();
        offer->setIsTapJoyOffer(true);
        offer->setAppIconURL(app->iconUrl);
        offer->setAppName(app->name);
        offer->setReferralUrl(app->redirectUrl);
        // An app with the same name as the cached featured app is not announced again; the search
        // moves on to a display ad, although the cached time was still refreshed.
        if (!m_featuredAppOffer || m_featuredAppOffer->appName() != offer->appName()) {
            m_featuredAppOffer = offer;
            gotNewCurrentOffer(offer);
            return;
        }
    }
    getNewDisplayAd();
}

void TapJoyOffers::getNewDisplayAd()
{
    platform::OfferWallClient& client = platform::OfferWallClient::shared();
    // The first ad registers this object as the ad's delegate; later ones refresh that ad, and the
    // answer comes back through didReceiveAd or didFailWithMessage.
    if (m_adAppOffer)
        client.refreshDisplayAd();
    else
        client.requestDisplayAd(this);
}

void TapJoyOffers::didFailWithMessage(const std::string& message)
{
    platform::log("TapJoyOffers: no display ad: %s", message.c_str());
    postLoadFailed();
}

void TapJoyOffers::didReceiveAd(std::shared_ptr<platform::View> adView, const std::string& clickUrl)
{
    // One ad offer object is reused for every ad, so holders of adAppOffer see the new view and
    // URL; the 320 by 50 frame, matching adContentSize, is set only on the first ad.
    if (!m_adAppOffer) {
        m_adAppOffer = std::make_shared<AppCircleOffer>();
        if (adView)
            adView->setFrame(platform::Rect(0, 0, 320, 50));
    }
    m_adAppOffer->setIsTapJoyOffer(true);
    m_adAppOffer->setAdView(std::move(adView));
    m_adAppOffer->setReferralUrl(clickUrl);
    gotNewCurrentOffer(m_adAppOffer);
}

void TapJoyOffers::gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer)
{
    m_currentOffer = offer;
    // An offer with an icon URL but no loaded icon goes to the icon loader instead of being
    // announced here; a null offer is announced as is.
    if (offer && !offer->appIcon() && !offer->appIconURL().empty())
        flurryOfferLoadAppIcon(offer);
    else
        notifyNewOfferAvailable(offer);
}

void TapJoyOffers::notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer)
{
    OfferSource::notifyNewOfferAvailable(offer);
    platform::NotificationCenter::defaultCenter().post(kLoadSuccessNotification, offer);
}

void TapJoyOffers::openOfferUrl(const AppCircleOffer& offer, const Cookies& cookies)
{
    auto reward = cookies.find("rewardtype");
    // A missing rewardtype cookie clears any earlier pending reward, so the later points reply
    // credits nothing.
    m_lastPendingReward = reward != cookies.end() ? std::optional<std::string>(reward->second) : std::nullopt;
    if (m_characterStatusDelegate)
        m_characterStatusDelegate->tapJoyWillOpenUrl();
    if (platform::Application* application = platform::Application::shared())
        application->openURL(offer.referralUrl());
}

void TapJoyOffers::getTapJoyPoints() { platform::OfferWallClient::shared().requestPoints(); }

void TapJoyOffers::gotTapJoyPoints(int points)
{
    // All points are spent at once, and only while a reward is pending; a zero or negative count
    // sends nothing.
    if (m_lastPendingReward && points > 0)
        platform::OfferWallClient::shared().spendPoints(points);
}

void TapJoyOffers::gotTapJoyPointsSpentSuccess()
{
    if (!m_lastPendingReward)
        return;
    // Cleared before the credit, so that a second spent reply for the same points credits nothing.
    std::string reward = std::move(*m_lastPendingReward);
    m_lastPendingReward.reset();
    if (m_characterStatusDelegate)
        m_characterStatusDelegate->gotTapJoyPoints(reward);
}
