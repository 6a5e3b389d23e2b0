/*
 * Keeps the process-wide catalogue in a function-local slot and builds its packs from subclass
 * hooks plus the configuration. updatePurchasePacksFromGrid starts from the hook's empty packs.
 * Each configured pack replaces the price and adds its items, and every other pack gets the hook's
 * defaults; only ids the hook builds survive. A pack's amounts are turned into PurchaseButtonItems
 * per item type, resolved through the item-type map that init reads. In this base every hook
 * answers nothing, so the catalogue stays empty until a subclass supplies them.
 */
#include "Classes/Store/PurchasePacks.h"

#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Store/AppCircleOffer.h"
#include "Classes/Store/PurchaseButtonItem.h"
#include "Platform/UI/Image.h"

namespace {

// A function-local static, so the slot exists on first use whatever the static initialisation
// order; sharedPacks hands out a copy of the pointer.
std::shared_ptr<PurchasePacks>& packsSlot()
{
    static std::shared_ptr<PurchasePacks> packs;
    return packs;
}

// The pack array of the configuration loaded now (the cached one when no reply has come yet).
std::optional<platform::Value::Array> configuredPacks()
{
    std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
    grid->getGridItems();
    return grid->purchasePacksJSON();
}

} // namespace

std::shared_ptr<PurchasePacks> PurchasePacks::sharedPacks() { return packsSlot(); }

void PurchasePacks::setSharedPurchasePacks(std::shared_ptr<PurchasePacks> packs) { packsSlot() = std::move(packs); }

PurchasePacks::PurchasePacks() = default;

PurchasePacks::~PurchasePacks() = default;

void PurchasePacks::init(const std::optional<platform::Value::Array>& iapuPacks)
{
    // The item types are read first and cached for getItemImageFromId and the button items; the
    // rebuild itself uses only the hooks.
    m_purchaseItemsTypes = getPurchaseItemsTypes();
    updatePurchasePacksFromGrid(iapuPacks);
}

void PurchasePacks::init() { init(configuredPacks()); }

std::shared_ptr<PurchasePack> PurchasePacks::getPackWithId(const std::string& packId) const
{
    auto it = m_packs.find(packId);
    return it == m_packs.end() ? nullptr : it->second;
}

std::optional<std::string> PurchasePacks::getItemImagePath(int32_t) const { return std::nullopt; }

std::optional<std::string> PurchasePacks::getPurchaseIdentifier(int32_t) const { return std::nullopt; }

std::string PurchasePacks::getItemIdentifier(int32_t) const { return kNoIdentifier; }

std::string PurchasePacks::getOfferIdentifier(int32_t) const { return kNoIdentifier; }

std::set<std::string> PurchasePacks::getProductIdentifiers(int32_t) const { return {}; }

void PurchasePacks::fillDefaultsForPurchasePack(PurchasePack&) const { }

PurchasePack::Packs PurchasePacks::getAllEmptyPacks() const { return {}; }

std::map<std::string, int32_t> PurchasePacks::getPurchaseItemsTypes() const { return {}; }

std::shared_ptr<platform::Image> PurchasePacks::getItemImage(int32_t type) const
{
    std::optional<std::string> path = getItemImagePath(type);
    return path ? platform::Image::named(*path) : nullptr;
}

std::shared_ptr<platform::Image> PurchasePacks::getItemImageFromId(const std::string& itemId) const
{
    // Gives null both for an id missing from the item-type map and for a type whose hook gives no
    // image path.
    auto it = m_purchaseItemsTypes.find(itemId);
    return it == m_purchaseItemsTypes.end() ? nullptr : getItemImage(it->second);
}

std::shared_ptr<PurchaseButtonItem> PurchasePacks::getPurchaseButtonItem(int32_t type, const PurchasePack& pack) const
{
    // The type is mapped to an item id by the hook and then looked up. getItemAmount answers 0
    // both for a missing item and for one stored as 0, and in either case no item is made.
    int32_t amount = pack.getItemAmount(getItemIdentifier(type));
    if (amount == 0)
        return nullptr;
    // A type without an image path gets an empty path, which presentItem draws as no picture.
    return std::make_shared<PurchaseButtonItem>(amount, getItemImagePath(type).value_or(""), type);
}

std::shared_ptr<PurchaseButtonItem> PurchasePacks::getPurchaseButtonItemForOffer(const AppCircleOffer& offer) const
{
    // Every offer counts as one unit, typed as an app offer so that presentItem draws its icon
    // instead of an amount.
    return std::make_shared<PurchaseButtonItem>(offer.appIcon(), 1, PurchaseButtonItem::kItemTypeAppOffer);
}

std::vector<std::shared_ptr<PurchaseButtonItem>>
PurchasePacks::getPurchaseButtonItemsFromPurchasePack(const PurchasePack& pack, bool includeOtherItems) const
{
    std::vector<std::shared_ptr<PurchaseButtonItem>> items;
    auto add = [&](int32_t type) {
        if (auto item = getPurchaseButtonItem(type, pack))
            items.push_back(std::move(item));
    };
    // Walks the item-type map in item-id order, so the items come in that order whatever their
    // type numbers are.
    for (const auto& [itemId, type] : m_purchaseItemsTypes)
        add(type);
    // The all-items type is tried after the product's own types, for packs that carry it.
    add(kItemTypeAllItems);
    // Only the first install offer is shown, and only when the caller asks for it.
    if (includeOtherItems && pack.hasOffers())
        items.push_back(getPurchaseButtonItemForOffer(*pack.offersArray().front()));
    return items;
}

void PurchasePacks::updatePurchasePacksFromGrid() { updatePurchasePacksFromGrid(configuredPacks()); }

void PurchasePacks::updatePurchasePacksFromGrid(const std::optional<platform::Value::Array>& iapuPacks)
{
    // The set of packs comes only from this hook; a configured id it does not return is dropped.
    PurchasePack::Packs packs = getAllEmptyPacks();
    std::optional<PurchasePack::Packs> configured = PurchasePack::getPacksFromJSONArray(iapuPacks);
    for (auto& [packId, pack] : packs) {
        const PurchasePack* override = nullptr;
        if (configured) {
            auto it = configured->find(packId);
            if (it != configured->end())
                override = it->second.get();
        }
        if (override) {
            // The configured price is copied even when that element had none, which leaves the
            // pack at kPriceUnset.
            pack->setPrice(override->price());
            override->addAllItemsToPack(*pack);
        } else {
            fillDefaultsForPurchasePack(*pack);
        }
    }
    // The whole map is swapped in at the end, so lookups never see a half-built catalogue.
    m_packs = std::move(packs);
}
