#pragma once

#include "Classes/Store/PurchasePack.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Image;
}
class AppCircleOffer;
class PurchaseButtonItem;

// The pack catalogue: every pack the player can receive, by id, rebuilt from the built-in defaults and the
// configuration's overrides after each configuration reply. The generic part; the product's subclass fills
// the hooks (its items, product identifiers, images and defaults) and calls init() when it is made. The app
// installs one as the shared catalogue at launch. Main thread only.
class PurchasePacks {
public:
    // Pack types.
    static constexpr int32_t kPackTypeSingleProduct = 1;
    static constexpr int32_t kPackTypeAllProduct = 2;
    static constexpr int32_t kPackTypeOfferReward = 3;
    static constexpr int32_t kPackTypePush = 4;
    static constexpr int32_t kPackTypeDaily = 5;
    static constexpr int32_t kPackTypeFirstInstall = 6;
    static constexpr int32_t kPackTypeUnlimited = 7;

    // Purchase and item types beside the product's own items.
    static constexpr int32_t kTypeAllTubes = 1;
    static constexpr int32_t kItemTypeAllItems = 201105059;

    static constexpr const char* kAllItemsId = "allItems";
    static constexpr const char* kPushPackId = "push";
    static constexpr const char* kDailyPackId = "daily";
    static constexpr const char* kFirstInstallPackId = "firstInstallPack";
    static constexpr const char* kNoIdentifier = "none";

    // The shared catalogue; null until the app installs one.
    static std::shared_ptr<PurchasePacks> sharedPacks();
    static void setSharedPurchasePacks(std::shared_ptr<PurchasePacks> packs);

    virtual ~PurchasePacks();
    PurchasePacks(const PurchasePacks&) = delete;
    PurchasePacks& operator=(const PurchasePacks&) = delete;

    // Null for an id the catalogue does not build.
    std::shared_ptr<PurchasePack> getPackWithId(const std::string& packId) const;
    const PurchasePack::Packs& packs() const { return m_packs; }
    const std::map<std::string, int32_t>& purchaseItemsTypes() const { return m_purchaseItemsTypes; }

    // Hooks; the base answers none ("none" for the two identifiers) or does nothing.
    virtual std::optional<std::string> getItemImagePath(int32_t type) const;
    virtual std::optional<std::string> getPurchaseIdentifier(int32_t type) const;
    virtual std::string getItemIdentifier(int32_t type) const;
    virtual std::string getOfferIdentifier(int32_t type) const;
    virtual std::set<std::string> getProductIdentifiers(int32_t type) const;
    virtual void fillDefaultsForPurchasePack(PurchasePack& pack) const;
    virtual PurchasePack::Packs getAllEmptyPacks() const;
    virtual std::map<std::string, int32_t> getPurchaseItemsTypes() const;

    // The bundle image of the item type; null when it has none.
    std::shared_ptr<platform::Image> getItemImage(int32_t type) const;
    std::shared_ptr<platform::Image> getItemImageFromId(const std::string& itemId) const;

    // What a purchase button or the offer screen draws for a pack: one item per item type the pack gives (in
    // the order of the item ids), then its "allItems", then (with `includeOtherItems`) the app of its first
    // install offer.
    std::vector<std::shared_ptr<PurchaseButtonItem>> getPurchaseButtonItemsFromPurchasePack(const PurchasePack& pack,
        bool includeOtherItems = true) const;
    // Null when the pack gives none of that type.
    std::shared_ptr<PurchaseButtonItem> getPurchaseButtonItem(int32_t type, const PurchasePack& pack) const;
    std::shared_ptr<PurchaseButtonItem> getPurchaseButtonItemForOffer(const AppCircleOffer& offer) const;

    // Rebuilds the packs from the configuration loaded now (after each configuration reply).
    void updatePurchasePacksFromGrid();
    // Rebuilds the packs from the configuration's pack array ("iapuPacks"; none: every pack gets its
    // defaults). A configured pack takes the configuration's price and items, and no defaults; packs the
    // catalogue does not build are ignored. Holders of packs of an earlier build keep those.
    void updatePurchasePacksFromGrid(const std::optional<platform::Value::Array>& iapuPacks);

protected:
    PurchasePacks();
    // Reads the item types and builds the packs; the subclass calls it once its hooks are ready.
    void init(const std::optional<platform::Value::Array>& iapuPacks);
    void init();

private:
    std::map<std::string, int32_t> m_purchaseItemsTypes;
    PurchasePack::Packs m_packs;
};
