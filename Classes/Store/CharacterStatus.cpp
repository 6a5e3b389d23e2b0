#include "Classes/Store/CharacterStatus.h"

#include "Classes/Engine/NSStringNetwork.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/RewardsViewVisibility.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/ViewController.h"

namespace {

std::shared_ptr<PurchasePack> catalogPack(const std::string& packId)
{
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    return packs ? packs->getPackWithId(packId) : nullptr;
}

// Text that is no UTF-8 would be written back in a form that cannot be read again: the saved offer state
// only ever holds timestamps and reward ids, so such text is dropped.
bool usableText(const std::string& text, const char* key)
{
    if (NSStringNetwork::isValidUtf8(text))
        return true;
    platform::log("CharacterStatus: \"%s\" holds text that is no UTF-8; dropped", key);
    return false;
}

} // namespace

CharacterStatus::CharacterStatus()
{
    // Gap: the offer sources (AppCircleOffers with an empty install set, TapJoyOffers with this status as
    // delegate) are made here once they exist; until then the status keeps their saved state itself.
}

CharacterStatus::~CharacterStatus() = default;

// ---- Packs

void CharacterStatus::didPurchasePack(const PurchasePack* pack)
{
    if (!pack) {
        platform::log("CharacterStatus: no such pack to credit");
        return;
    }
    if (!isFreePack(*pack))
        m_pendingRewardsContainsPaidItem = true;
    addPackItems(*pack);
    saveNewStatusNow();
}

void CharacterStatus::didPurchasePackWithId(const std::string& packId)
{
    std::shared_ptr<PurchasePack> pack = catalogPack(packId);
    if (!pack) {
        platform::log("CharacterStatus: the catalogue has no pack \"%s\"; nothing credited", packId.c_str());
        return;
    }
    didPurchasePack(pack);
}

bool CharacterStatus::isFreePack(const PurchasePack& pack)
{
    return pack.packType() == PurchasePacks::kPackTypeDaily || pack.packType() == PurchasePacks::kPackTypeFirstInstall;
}

void CharacterStatus::awardFirstInstallPack() { didPurchasePack(catalogPack(PurchasePacks::kFirstInstallPackId)); }

void CharacterStatus::checkIfReceivedPushNotification()
{
    if (!didReceivePushNotification())
        return;
    std::shared_ptr<PurchasePack> pack = catalogPack(PurchasePacks::kPushPackId);
    if (!pack)
        return;
    QzAnalitics::logReward("notification");
    didPurchasePack(pack);
}

bool CharacterStatus::didReceivePushNotification() const
{
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    return app && app->didReceivePushNotification();
}

void CharacterStatus::clearDidReceivePushNotification()
{
    if (MimbletAppDelegate* app = MimbletAppDelegate::shared())
        app->setDidReceivePushNotification(false);
}

void CharacterStatus::processCompletedAppsGridOffers()
{
    // Gap: for each completed grid install offer (AppsGridOffers::getCompletedOffers, app id -> reward id):
    // didPurchasePackWithId(reward id), AppsGridOffers::removePendingOfferForApp(app id), then
    // QzAnalitics::logReward("2for1"). Wired by the grid install offers.
}

// ---- Pending rewards and the bubble

void CharacterStatus::clearPendingRewards() { m_pendingRewardsContainsPaidItem = false; }

void CharacterStatus::showRewardsBubble(const std::vector<AppCircleReward>&, platform::View&) { }

void CharacterStatus::checkForPendingRewardsToShowInViewController(platform::ViewController* controller)
{
    if (!m_canShowRewardsBubble || !controller)
        return;
    auto* visibility = dynamic_cast<const RewardsViewVisibility*>(controller);
    if (!visibility || !visibility->isViewVisibleForRewards() || !controller->isViewLoaded())
        return;
    std::vector<AppCircleReward> rewards = getPendingRewards();
    if (rewards.empty())
        return;
    showRewardsBubble(rewards, *controller->view());
    clearPendingRewards();
    saveNewStatusNow();
}

void CharacterStatus::checkForPendingRewardsToShowInTopViewController()
{
    if (MimbletAppDelegate* app = MimbletAppDelegate::shared())
        checkForPendingRewardsToShowInViewController(app->topViewController());
}

// ---- Offer sources

void CharacterStatus::tapJoyWillOpenUrl() { saveNewStatusNow(); }

void CharacterStatus::gotTapJoyPoints(const std::string& rewardId)
{
    didPurchasePackWithId(rewardId);
    checkForPendingRewardsToShowInTopViewController();
}

bool CharacterStatus::areAppCircleOffersAvailable() const
{
    // Gap: with AppsGridNews::tapJoyEnabled, TapJoyOffers::hasAnOfferInCache; else with appCircleEnabled,
    // AppCircleOffers::hasAnOfferInCache. The configuration leaves both flags off, so no offer counts.
    return false;
}

void CharacterStatus::updateAppProviderOffers()
{
    // Gap: with AppsGridNews::tapJoyEnabled, TapJoyOffers::getNewTapJoyOffer; else with appCircleEnabled,
    // AppCircleOffers::getNewFluryOffer (each after clearing the source's delegate). Both flags stay off.
}

// ---- Archive

void CharacterStatus::encodeWithCoder(platform::KeyedEncoder& coder) const
{
    coder.encodeStringSet(m_appCircleInstalls, kAppCircleInstallsKey);
    coder.encodeString(m_tapJoyLastPendingReward, kTapJoyPendingRewardKey);
    coder.encodeBool(m_didGiveInitialReward, kInitialRewardKey);
    coder.encodeBool(m_pendingRewardsContainsPaidItem, kPendingPaidKey);
}

void CharacterStatus::initWithCoder(platform::KeyedDecoder& coder)
{
    // Gap: AppCircleOffers::initWithInstallSet (which drops day-old timestamps and checks the rest) and
    // TapJoyOffers::initWithLastPendingReward take these over once the offer sources exist.
    m_appCircleInstalls.clear();
    for (const std::string& timestamp : coder.decodeStringSet(kAppCircleInstallsKey).value_or(std::set<std::string> {})) {
        if (usableText(timestamp, kAppCircleInstallsKey))
            m_appCircleInstalls.insert(timestamp);
    }
    m_tapJoyLastPendingReward = coder.decodeString(kTapJoyPendingRewardKey);
    if (m_tapJoyLastPendingReward && !usableText(*m_tapJoyLastPendingReward, kTapJoyPendingRewardKey))
        m_tapJoyLastPendingReward.reset();
    m_didGiveInitialReward = coder.decodeBool(kInitialRewardKey);
    m_pendingRewardsContainsPaidItem = coder.decodeBool(kPendingPaidKey);
}
