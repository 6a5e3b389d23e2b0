#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// One product of the store, as the products table lists it.
struct Product {
    std::string productIdentifier;
    double price = 0;
    std::string priceLocale; // "en_US", "de_DE", "ja_JP@currency=JPY"
    std::string localizedTitle;
    // Consumed when bought (refills); only other products come back through a restore.
    bool consumable = true;
};

// The store's products, from the bundle's "Store/products.json": a JSON array of
//   {"id": "...", "price": 0.99, "priceLocale": "en_US", "title": "...", "consumable": true}
// ("price" may also be a decimal string; "consumable" defaults to true). Entries without an id or with a
// price that is not a non-negative number are left out with a log line.
class ProductCatalog {
public:
    static constexpr const char* kReplyDelaySetting = "storeReplyDelay";
    // The longest delay taken: the store screens give up waiting after 30 s, so a slower store would only ever
    // fail, and a delay just under that would race their timer.
    static constexpr double kMaxReplyDelay = 25;

    static std::string bundledPath();
    // The seconds the store takes to answer a products request or to take up a payment, as a store across
    // the network would: the setting "storeReplyDelay" (0 to 25; none by default).
    static double replyDelay();

    // The products, or nothing with `error` set when the table is missing or is no array.
    static std::optional<std::vector<Product>> load(const std::string& path, std::string& error);
    static std::optional<std::vector<Product>> parse(const std::string& json, std::string& error);
};

} // namespace platform
