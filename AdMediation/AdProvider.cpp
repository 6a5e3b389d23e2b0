/*
 * Turns a key of the configured ad order into a provider. Network names must match the whole
 * lowered key, while house-ad keys match by prefix and carry the rest of the original key as the
 * server address.
 */
#include "AdMediation/AdProvider.h"

#include "Platform/Foundation/TextCase.h"

#include <array>
#include <utility>

std::optional<AdProvider> AdProvider::providerFromString(const std::string& key)
{
    const std::string lower = platform::lowered(key);
    // Only an exact match counts here, so "iadx" or " iad" gives no network, and a network
    // provider never gets an address.
    static const std::array<std::pair<const char*, int32_t>, 5> kNetworks = {{
        {"iad", kIAd},
        {"inmobi", kInMobi},
        {"mobclix2", kMobclix},
        {"millenialmedia", kMillennialMedia},
        {"admob", kAdMob},
    }};
    for (const auto& [name, id] : kNetworks)
        if (lower == name)
            return AdProvider{id, {}};
    static const std::array<std::pair<std::string_view, int32_t>, 2> kHouseAds = {{
        {"vellmarkp:", kHouseAdWithDeviceParameters},
        {"vellmark:", kHouseAd},
    }};
    for (const auto& [prefix, id] : kHouseAds)
        if (lower.starts_with(prefix))
            return AdProvider{id, key.substr(prefix.size())};
    return std::nullopt;
}
