// The configuration's pack overrides ("iapuPacks") on any text: the catalogue is rebuilt from whatever
// parses, never crashes, keeps exactly its own packs, and every amount stays within 0..999999.
// Run on seeds/pack_overrides.

#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto parsed = platform::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed)
        return 0;
    // A single value counts as an array of one, as the configuration reads it.
    platform::Value::Array array = parsed->isArray() ? parsed->asArray() : platform::Value::Array{*parsed};

    auto packs = PurchasePack::getPacksFromJSONArray(&array);
    if (!packs)
        std::abort();
    for (const auto& [id, pack] : *packs) {
        if (!pack || pack->packId() != id
            || (pack->price() != PurchasePack::kPriceUnset && !std::isfinite(pack->price())))
            std::abort();
        for (const auto& [item, amount] : pack->items())
            if (amount < 0 || amount > PurchasePack::kMaxItemAmount)
                std::abort();
    }

    TavPurchasePacks defaults(TavPurchasePacks::DeviceKind::Tablet, TavPurchasePacks::ProductPrefixes{});
    TavPurchasePacks catalog(TavPurchasePacks::DeviceKind::Tablet, TavPurchasePacks::ProductPrefixes{}, array);
    if (catalog.packs().size() != defaults.packs().size())
        std::abort();
    for (const auto& [id, pack] : catalog.packs()) {
        auto plain = defaults.getPackWithId(id);
        if (!plain || pack->packType() != plain->packType() || pack->packSubType() != plain->packSubType())
            std::abort();
        for (const auto& [item, amount] : pack->items())
            if (amount < 0 || amount > PurchasePack::kMaxItemAmount)
                std::abort();
        catalog.getPurchaseButtonItemsFromPurchasePack(*pack);
    }
    return 0;
}
