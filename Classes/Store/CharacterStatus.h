#pragma once

#include "Classes/Store/AppCircleReward.h"
#include "Classes/Store/TapJoyOffers.h"
#include "Platform/Foundation/Archivable.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class View;
class ViewController;
}
class AppCircleOffers;
class PurchasePack;

// The player's economy as the whole app sees it, the generic part shared by every product: crediting packs
// from the shared catalogue, the free packs (first install, push), which rewards are pending and whether a
// paid one is among them, the gate of the rewards bubble, the first-run flag, and the saved state of the two
// offer sources. The product's status (TavStatus) holds the goods themselves and overrides the hooks that do
// nothing here. Main thread only.
class CharacterStatus : public platform::Archivable, public TapJoyOffersDelegate {
public:
    static constexpr const char* kAppCircleInstallsKey = "appCircleInstalls";
    // Beside the timestamps of opened install offers: timestamp and reward type, one after the other.
    static constexpr const char* kAppCircleInstallRewardsKey = "appCircleInstallRewards";
    static constexpr const char* kTapJoyPendingRewardKey = "tjrwrd";
    static constexpr const char* kInitialRewardKey = "rInit";
    // Kept beside the pending counts so that rewards bought before a restart still show as paid.
    static constexpr const char* kPendingPaidKey = "rPaid";

    CharacterStatus();
    ~CharacterStatus() override;
    CharacterStatus(const CharacterStatus&) = delete;
    CharacterStatus& operator=(const CharacterStatus&) = delete;

    // ---- Packs
    // Credits a pack and saves at once. A pack that is not free marks the pending rewards as paid. A null
    // pack (an id the catalogue does not know) credits nothing and marks nothing.
    void didPurchasePack(const PurchasePack* pack);
    void didPurchasePack(const std::shared_ptr<PurchasePack>& pack) { didPurchasePack(pack.get()); }
    // The pack of that id in the shared catalogue.
    void didPurchasePackWithId(const std::string& packId);
    // The daily and the first-install packs.
    static bool isFreePack(const PurchasePack& pack);
    void awardFirstInstallPack();
    virtual void awardDailyPack() { }
    bool didGiveInitialReward() const { return m_didGiveInitialReward; }
    void setDidGiveInitialReward(bool given) { m_didGiveInitialReward = given; }
    // Credits the pack "push" while the app delegate's push flag is set (the flag stays set until the
    // rewards bubble hides).
    void checkIfReceivedPushNotification();
    bool didReceivePushNotification() const;
    void clearDidReceivePushNotification();
    void processCompletedAppsGridOffers();

    // ---- Pending rewards and the bubble
    bool pendingRewardsContainsPaidItem() const { return m_pendingRewardsContainsPaidItem; }
    virtual std::vector<AppCircleReward> getPendingRewards() const { return {}; }
    virtual void clearPendingRewards();
    virtual void showRewardsBubble(const std::vector<AppCircleReward>& rewards, platform::View& view);
    bool canShowRewardsBubble() const { return m_canShowRewardsBubble; }
    void setCanShowRewardsBubble(bool can) { m_canShowRewardsBubble = can; }
    // Shows the pending rewards over the controller's view (when bubbles are allowed and the controller
    // says its view is visible for them), then clears them and saves.
    void checkForPendingRewardsToShowInViewController(platform::ViewController* controller);
    void checkForPendingRewardsToShowInTopViewController();

    // ---- Saving (the product's status saves; here nothing happens)
    virtual void saveNewStatusNow() { }
    virtual void saveNewStatusWithDelay() { }

    // ---- Offer sources
    // Saves before an offer's address opens.
    void tapJoyWillOpenUrl() override;
    // Credits the pack of the reward id and shows what is pending over the top screen.
    void gotTapJoyPoints(const std::string& rewardId) override;
    // Whether the offer source the configuration enables has an offer.
    bool areAppCircleOffersAvailable() const;
    // Refreshes the offer source the configuration enables.
    void updateAppProviderOffers();
    void updateTapJoyOffers();
    void updateAppCircleOffers();
    const std::shared_ptr<AppCircleOffers>& appCircleOffers() const { return m_appCircleOffers; }
    const std::shared_ptr<TapJoyOffers>& tapJoyOffers() const { return m_tapJoyOffers; }
    // What the two offer sources keep in the status file: the timestamps of opened install offers, and the
    // reward id of the last opened offer-wall offer.
    std::set<std::string> appCircleInstallTimestampKeys() const;
    void setAppCircleInstallTimestampKeys(const std::set<std::string>& keys);
    const std::optional<std::string>& tapJoyLastPendingReward() const { return m_tapJoyOffers->lastPendingReward(); }
    void setTapJoyLastPendingReward(std::optional<std::string> id)
    {
        m_tapJoyOffers->setLastPendingReward(std::move(id));
    }

    std::string archiveClassName() const override { return "CharacterStatus"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    void initWithCoder(platform::KeyedDecoder& coder) override;

protected:
    // Adds what the pack gives to the goods; called by didPurchasePack before it saves.
    virtual void addPackItems(const PurchasePack&) { }

private:
    std::shared_ptr<AppCircleOffers> m_appCircleOffers;
    std::shared_ptr<TapJoyOffers> m_tapJoyOffers;
    bool m_pendingRewardsContainsPaidItem = false;
    bool m_canShowRewardsBubble = false;
    bool m_didGiveInitialReward = false;
};
