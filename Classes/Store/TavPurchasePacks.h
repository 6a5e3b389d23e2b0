#pragma once

#include "Classes/Store/PurchasePacks.h"

#include <array>

namespace platform {
class Settings;
}

// The dog's pack catalogue: the four lab tubes, their store products (the product prefix of the device
// kind, a point and a suffix), their offer rewards and the free packs, with this product's default contents.
class TavPurchasePacks : public PurchasePacks {
public:
    // Item types of tubes 1 to 4 (yellow, green, cyan, magenta).
    static constexpr int32_t kItemTypeTube1 = 4;
    static constexpr int32_t kItemTypeTube4 = 7;
    static constexpr std::array<const char*, 4> kTubeItemIds{"tube1", "tube2", "tube3", "tube4"};

    // The store product prefix of each device kind is a setting with these built-in values.
    static constexpr const char* kPhonePrefixSetting = "storeProductPrefixPhone";
    static constexpr const char* kTabletPrefixSetting = "storeProductPrefixTablet";
    static constexpr const char* kDefaultPhonePrefix = "com.mimblet.tavrin";
    static constexpr const char* kDefaultTabletPrefix = "com.mimblet.tavrinhd";

    enum class DeviceKind { Phone, Tablet };
    struct ProductPrefixes {
        std::string phone = kDefaultPhonePrefix;
        std::string tablet = kDefaultTabletPrefix;
    };
    static ProductPrefixes productPrefixes(const platform::Settings& settings);

    // The app's catalogue: the screen's device kind, the prefixes of the settings, and the configuration
    // loaded now.
    TavPurchasePacks();
    TavPurchasePacks(DeviceKind kind, ProductPrefixes prefixes,
        const std::optional<platform::Value::Array>& iapuPacks = std::nullopt);

    DeviceKind deviceKind() const { return m_kind; }
    const std::string& productPrefix() const { return m_prefix; }

    std::optional<std::string> getItemImagePath(int32_t type) const override;
    std::optional<std::string> getPurchaseIdentifier(int32_t type) const override;
    std::string getItemIdentifier(int32_t type) const override;
    std::string getOfferIdentifier(int32_t type) const override;
    std::set<std::string> getProductIdentifiers(int32_t type) const override;
    void fillDefaultsForPurchasePack(PurchasePack& pack) const override;
    PurchasePack::Packs getAllEmptyPacks() const override;
    std::map<std::string, int32_t> getPurchaseItemsTypes() const override;

    static bool isTubeType(int32_t type) { return type >= kItemTypeTube1 && type <= kItemTypeTube4; }

private:
    DeviceKind m_kind;
    std::string m_prefix;
};
