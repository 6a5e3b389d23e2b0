#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One source of banner ads in the mediation's queue, made from a key of the configured ad order.
struct AdProvider {
    enum Id : int32_t {
        kIAd = 1,
        kInMobi = 2,
        kMobclix = 3,
        kMillennialMedia = 4,
        kHouseAd = 5,
        kHouseAdWithDeviceParameters = 6,
        kAdMob = 7,
    };

    int32_t providerId = 0;
    // The house ad's server address; empty for the other networks.
    std::string providerUrl;

    bool isHouseAd() const { return providerId == kHouseAd || providerId == kHouseAdWithDeviceParameters; }
    bool operator==(const AdProvider&) const = default;

    // The provider of a key ("iad", "inmobi", "mobclix2", "millenialmedia", "admob", "vellmark:<address>",
    // "vellmarkp:<address>"), compared without case; none for any other key. A house-ad address keeps its
    // case, since servers tell paths and query values apart by it.
    static std::optional<AdProvider> providerFromString(const std::string& key);
};
