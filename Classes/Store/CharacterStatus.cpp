/*
 * Every crediting path here (catalogue id, first install, push, completed grid offers, offer-wall
 * points) ends in didPurchasePack, which flags paid goods, hands the pack to addPackItems and
 * saves. Pending rewards leave through checkForPendingRewardsToShowInViewController, gated by the
 * bubble flag and the controller's RewardsViewVisibility. Both offer sources are owned here and
 * rebuilt when an archive is read, with their saved text checked for UTF-8.
 */
#include "Classes/Store/CharacterStatus.h"

#include "Classes/Engine/NSStringNetwork.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Store/AppCircleOffers.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/RewardsViewVisibility.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/ViewController.h"

namespace {

// A missing shared catalogue and an unknown id both give no pack.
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
    : m_appCircleOffers(std::make_shared<AppCircleOffers>())
    , m_tapJoyOffers(std::make_shared<TapJoyOffers>(this))
{
    // The install-offer source is pointed back at this status here, and that pointer is cleared in
    // the destructor and in initWithCoder before the source is replaced.
    m_appCircleOffers->setCharacterStatus(this);
}

CharacterStatus::~CharacterStatus()
{
    // A reply still under way reaches a source only while it lives; this status goes now.
    m_appCircleOffers->setCharacterStatus(nullptr);
}

// ---- Packs

void CharacterStatus::didPurchasePack(const PurchasePack* pack)
{
    if (!pack) {
        platform::log("CharacterStatus: no such pack to credit");
        return;
    }
    // The paid flag is set before crediting so that addPackItems and the save both see it; only
    // clearPendingRewards resets it.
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

// A missing first-install pack reaches didPurchasePack as null and is logged; the initial-reward
// flag is left to setDidGiveInitialReward.
void CharacterStatus::awardFirstInstallPack() { didPurchasePack(catalogPack(PurchasePacks::kFirstInstallPackId)); }

void CharacterStatus::checkIfReceivedPushNotification()
{
    // The flag is only read here and clearDidReceivePushNotification clears it, so until then each
    // call credits the pack again.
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
    std::shared_ptr<AppsGridOffers> offers = AppsGridOffers::sharedOffers();
    std::optional<std::map<std::string, std::string>> completed = offers->getCompletedOffers();
    if (!completed)
        return;
    // The completed map is a returned copy, so removing each pending offer inside the loop leaves
    // the iteration intact; each reward is credited, and the save hook runs, before its offer is
    // removed.
    for (const auto& [appId, rewardId] : *completed) {
        didPurchasePackWithId(rewardId);
        offers->removePendingOfferForApp(appId);
        QzAnalitics::logReward("2for1");
    }
}

// ---- Pending rewards and the bubble

void CharacterStatus::clearPendingRewards() { m_pendingRewardsContainsPaidItem = false; }

void CharacterStatus::showRewardsBubble(const std::vector<AppCircleReward>&, platform::View&) { }

void CharacterStatus::checkForPendingRewardsToShowInViewController(platform::ViewController* controller)
{
    if (!m_canShowRewardsBubble || !controller)
        return;
    // A controller that does not implement RewardsViewVisibility never shows the bubble, whatever
    // its state.
    auto* visibility = dynamic_cast<const RewardsViewVisibility*>(controller);
    if (!visibility || !visibility->isViewVisibleForRewards() || !controller->isViewLoaded())
        return;
    std::vector<AppCircleReward> rewards = getPendingRewards();
    // When nothing is pending, nothing is cleared, so the paid flag lasts until the next check.
    if (rewards.empty())
        return;
    // The bubble is shown before clearing so that it gets the list before the product empties it;
    // the save then stores the emptied state.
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
    std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
    // When both sources are enabled the offer wall wins, and updateAppProviderOffers picks in the
    // same order.
    if (grid->tapJoyEnabled())
        return m_tapJoyOffers->hasAnOfferInCache();
    if (grid->appCircleEnabled())
        return m_appCircleOffers->hasAnOfferInCache();
    return false;
}

void CharacterStatus::updateAppProviderOffers()
{
    std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
    if (grid->tapJoyEnabled())
        updateTapJoyOffers();
    else if (grid->appCircleEnabled())
        updateAppCircleOffers();
}

void CharacterStatus::updateTapJoyOffers()
{
    // Any waiting delegate is dropped first, as in updateAppCircleOffers, so the fetched offer
    // reaches no screen that asked earlier.
    m_tapJoyOffers->setDelegate(nullptr);
    m_tapJoyOffers->getNewTapJoyOffer();
}

void CharacterStatus::updateAppCircleOffers()
{
    m_appCircleOffers->setDelegate(nullptr);
    m_appCircleOffers->getNewFluryOffer();
}

std::set<std::string> CharacterStatus::appCircleInstallTimestampKeys() const
{
    return m_appCircleOffers->installTimestampKeys();
}

void CharacterStatus::setAppCircleInstallTimestampKeys(const std::set<std::string>& keys)
{
    // Timestamps already known keep their reward type, new ones get an empty type, and known
    // timestamps missing from keys are dropped.
    AppCircleOffers::Installs installs;
    for (const std::string& timestamp : keys) {
        auto kept = m_appCircleOffers->installs().find(timestamp);
        installs[timestamp] = kept != m_appCircleOffers->installs().end() ? kept->second : std::string();
    }
    m_appCircleOffers->setInstalls(std::move(installs));
}

// ---- Archive

void CharacterStatus::encodeWithCoder(platform::KeyedEncoder& coder) const
{
    coder.encodeStringSet(m_appCircleOffers->installTimestampKeys(), kAppCircleInstallsKey);
    // Pairs are flattened in the installs' key order: t1 with type coins and t2 with none give
    // [t1, coins, t2, ""].
    std::vector<std::string> rewards;
    for (const auto& [timestamp, rewardType] : m_appCircleOffers->installs()) {
        rewards.push_back(timestamp);
        rewards.push_back(rewardType);
    }
    coder.encodeStringArray(rewards, kAppCircleInstallRewardsKey);
    coder.encodeString(m_tapJoyOffers->lastPendingReward(), kTapJoyPendingRewardKey);
    coder.encodeBool(m_didGiveInitialReward, kInitialRewardKey);
    coder.encodeBool(m_pendingRewardsContainsPaidItem, kPendingPaidKey);
}

void CharacterStatus::initWithCoder(platform::KeyedDecoder& coder)
{
    AppCircleOffers::Installs installs;
    for (const std::string& timestamp :
        coder.decodeStringSet(kAppCircleInstallsKey).value_or(std::set<std::string>{})) {
        if (usableText(timestamp, kAppCircleInstallsKey))
            installs[timestamp] = "";
    }
    // The reward type kept for a timestamp; a list that is not in pairs is not used.
    std::vector<std::string> rewards
        = coder.decodeStringArray(kAppCircleInstallRewardsKey).value_or(std::vector<std::string>{});
    // Only pairs whose timestamp is already among the installs are used: with installs t1 and t2,
    // [t1, coins, t9, gems] gives t1 coins and t2 none, and t9 is ignored.
    if (rewards.size() % 2 == 0) {
        for (size_t i = 0; i < rewards.size(); i += 2) {
            auto install = installs.find(rewards[i]);
            if (install != installs.end() && usableText(rewards[i + 1], kAppCircleInstallRewardsKey))
                install->second = rewards[i + 1];
        }
    } else {
        platform::log("CharacterStatus: \"%s\" is not in pairs; not used", kAppCircleInstallRewardsKey);
    }
    // The old source's pointer back to this status is cleared before the source is replaced, so a
    // reply still reaching it finds no status.
    m_appCircleOffers->setCharacterStatus(nullptr);
    m_appCircleOffers = AppCircleOffers::initWithInstallSet(std::move(installs), this);
    std::optional<std::string> pending = coder.decodeString(kTapJoyPendingRewardKey);
    if (pending && !usableText(*pending, kTapJoyPendingRewardKey))
        pending.reset();
    // The offer wall is rebuilt too, carrying the pending reward id only when it was present and
    // valid UTF-8.
    m_tapJoyOffers = std::make_shared<TapJoyOffers>(this, std::move(pending));
    m_didGiveInitialReward = coder.decodeBool(kInitialRewardKey);
    m_pendingRewardsContainsPaidItem = coder.decodeBool(kPendingPaidKey);
}
