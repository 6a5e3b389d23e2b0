/*
 * Maps the dog's four tube types, 4 to 7, to their pictures, item ids, offer ids and store product
 * ids, and builds the empty catalogue with its default contents. Product ids join the device
 * kind's prefix, a point and a fixed suffix; the prefix comes from settings in the app constructor
 * or is passed in. Both constructors fix the kind and prefix before init runs, so any lookup init
 * makes already sees them.
 */
#include "Classes/Store/TavPurchasePacks.h"

#include "Platform/Foundation/Settings.h"
#include "Platform/UI/Screen.h"

namespace {

constexpr int32_t kSingleTubeDefault = 75;
constexpr int32_t kAllTubesDefaultTablet = 75;
constexpr int32_t kAllTubesDefaultPhone = 50;
constexpr int32_t kOfferRewardDefault = 12;
constexpr int32_t kPushDefault = 3;
constexpr int32_t kDailyDefault = 1;
constexpr int32_t kUnlimitedDefault = 999999;

constexpr std::array<const char*, 4> kTubeSuffixes{"refilltube1", "refilltube2", "refilltube3", "refilltube4"};
constexpr const char* kAllTubesSuffix = "refillalltubes";
constexpr const char* kUnlimitedSuffix = "inifinity";
constexpr const char* kAllTubesOfferId = "all";

constexpr std::array<const char*, 4> kPhoneImages{"yellow.png", "green.png", "cyan.png", "magenta.png"};
constexpr std::array<const char*, 4> kTabletImages{"yellowIpad.png", "greenIpad.png", "cyanIpad.png",
    "magentaIpad.png"};

// Tube types 4 to 7 map to indexes 0 to 3; every caller here checks isTubeType first.
size_t tubeIndex(int32_t type) { return static_cast<size_t>(type - TavPurchasePacks::kItemTypeTube1); }

} // namespace

TavPurchasePacks::ProductPrefixes TavPurchasePacks::productPrefixes(const platform::Settings& settings)
{
    ProductPrefixes prefixes;
    // Each prefix is read from its setting, with the built-in value given as the fallback.
    prefixes.phone = settings.string(kPhonePrefixSetting, prefixes.phone);
    prefixes.tablet = settings.string(kTabletPrefixSetting, prefixes.tablet);
    return prefixes;
}

TavPurchasePacks::TavPurchasePacks()
    : m_kind(platform::Screen::main().isTablet() ? DeviceKind::Tablet : DeviceKind::Phone)
{
    ProductPrefixes prefixes = productPrefixes(platform::Settings::shared());
    // Only the prefix of the screen's device kind is kept.
    m_prefix = m_kind == DeviceKind::Tablet ? prefixes.tablet : prefixes.phone;
    init();
}

TavPurchasePacks::TavPurchasePacks(DeviceKind kind, ProductPrefixes prefixes,
    const std::optional<platform::Value::Array>& iapuPacks)
    : m_kind(kind)
    , m_prefix(kind == DeviceKind::Tablet ? prefixes.tablet : prefixes.phone)
{
    init(iapuPacks);
}

std::optional<std::string> TavPurchasePacks::getItemImagePath(int32_t type) const
{
    if (!isTubeType(type))
        return std::nullopt;
    // Type 6 gives index 2, the cyan picture of the kind's image set; non-tube types give no path.
    return (m_kind == DeviceKind::Tablet ? kTabletImages : kPhoneImages)[tubeIndex(type)];
}

std::optional<std::string> TavPurchasePacks::getPurchaseIdentifier(int32_t type) const
{
    const char* suffix = nullptr;
    if (isTubeType(type))
        suffix = kTubeSuffixes[tubeIndex(type)];
    else if (type == kTypeAllTubes)
        suffix = kAllTubesSuffix;
    else if (type == kItemTypeAllItems)
        suffix = kUnlimitedSuffix;
    if (!suffix)
        return std::nullopt;
    // With prefix P, type 5 gives P.refilltube2; a type with no suffix gives none.
    return m_prefix + "." + suffix;
}

std::string TavPurchasePacks::getItemIdentifier(int32_t type) const
{
    // Tubes map to their tube ids and the all-items type to kAllItemsId; anything else gets
    // kNoIdentifier.
    if (isTubeType(type))
        return kTubeItemIds[tubeIndex(type)];
    if (type == kItemTypeAllItems)
        return kAllItemsId;
    return kNoIdentifier;
}

std::string TavPurchasePacks::getOfferIdentifier(int32_t type) const
{
    if (isTubeType(type))
        return kTubeItemIds[tubeIndex(type)];
    // Offer ids reuse the tube item ids, and all tubes use the fixed all id; the unlimited type
    // has no offer id.
    if (type == kTypeAllTubes)
        return kAllTubesOfferId;
    return kNoIdentifier;
}

std::set<std::string> TavPurchasePacks::getProductIdentifiers(int32_t type) const
{
    // The all-tubes and unlimited products are always included, and both types always have a
    // suffix; a tube type adds its own product, so the set holds two or three ids.
    std::set<std::string> identifiers{*getPurchaseIdentifier(kTypeAllTubes), *getPurchaseIdentifier(kItemTypeAllItems)};
    if (isTubeType(type))
        identifiers.insert(*getPurchaseIdentifier(type));
    return identifiers;
}

void TavPurchasePacks::fillDefaultsForPurchasePack(PurchasePack& pack) const
{
    auto eachTube = [&pack](int32_t amount) {
        for (const char* tube : kTubeItemIds)
            pack.addItem(tube, amount);
    };
    switch (pack.packType()) {
    case kPackTypeSingleProduct:
        // Single products and offer rewards put their amount on the item id of the pack's subtype,
        // so a non-tube subtype gets kNoIdentifier.
        pack.addItem(getItemIdentifier(pack.packSubType()), kSingleTubeDefault);
        break;
    case kPackTypeAllProduct:
        // An all-tubes pack gives each of the four tubes 75 on a tablet or 50 on a phone.
        eachTube(m_kind == DeviceKind::Tablet ? kAllTubesDefaultTablet : kAllTubesDefaultPhone);
        break;
    case kPackTypeOfferReward:
        pack.addItem(getItemIdentifier(pack.packSubType()), kOfferRewardDefault);
        break;
    case kPackTypePush:
        eachTube(kPushDefault);
        break;
    case kPackTypeDaily:
        pack.addItem(kAllItemsId, kDailyDefault);
        break;
    // The first-install pack, like any unknown type, gets no default items here.
    case kPackTypeFirstInstall:
        break;
    case kPackTypeUnlimited:
        pack.addItem(kAllItemsId, kUnlimitedDefault);
        break;
    default:
        break;
    }
}

PurchasePack::Packs TavPurchasePacks::getAllEmptyPacks() const
{
    PurchasePack::Packs packs;
    // Packs are keyed by id; a later pack with the same id replaces the earlier one.
    auto add = [&packs](std::shared_ptr<PurchasePack> pack) { packs[pack->packId()] = std::move(pack); };
    for (int32_t type = kItemTypeTube1; type <= kItemTypeTube4; ++type)
        add(PurchasePack::packWithId(*getPurchaseIdentifier(type), kPackTypeSingleProduct, type));
    for (int32_t type = kItemTypeTube1; type <= kItemTypeTube4; ++type)
        add(PurchasePack::packWithId(getOfferIdentifier(type), kPackTypeOfferReward, type));
    add(PurchasePack::packWithId(*getPurchaseIdentifier(kTypeAllTubes), kPackTypeAllProduct, kTypeAllTubes));
    add(PurchasePack::packWithId(*getPurchaseIdentifier(kItemTypeAllItems), kPackTypeUnlimited, kItemTypeAllItems));
    add(PurchasePack::packWithId(kPushPackId, kPackTypePush, 0));
    add(PurchasePack::packWithId(kDailyPackId, kPackTypeDaily, 0));
    add(PurchasePack::packWithId(kFirstInstallPackId, kPackTypeFirstInstall, 0));
    return packs;
}

std::map<std::string, int32_t> TavPurchasePacks::getPurchaseItemsTypes() const
{
    std::map<std::string, int32_t> types;
    for (int32_t type = kItemTypeTube1; type <= kItemTypeTube4; ++type)
        types[kTubeItemIds[tubeIndex(type)]] = type;
    return types;
}
