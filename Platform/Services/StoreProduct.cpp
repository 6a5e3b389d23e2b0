/*
 * Reads the store's product table from JSON: load reads the file and hands its text to parse,
 * which keeps each array entry that has an id and a valid price and fills the rest of a Product
 * from optional fields. replyDelay reads from the settings how long the store waits before
 * answering, bounded to a safe range.
 */
#include "Platform/Services/StoreProduct.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

std::optional<double> priceOf(const Value& v)
{
    // NaN stands for no price, so a value that is neither a number nor a string fails the finite
    // test below.
    double price = NAN;
    if (v.isNumber()) {
        price = v.asReal();
    } else if (v.isString()) {
        std::string text = v.asString();
        char* end = nullptr;
        // A string must be a whole decimal number: "0.99" passes, while "0.99 USD" and "" fail,
        // because strtod stops before the end or reads nothing.
        price = std::strtod(text.c_str(), &end);
        if (text.empty() || !end || *end != '\0')
            return std::nullopt;
    }
    // Negative, infinite and NaN prices are rejected; 0 is allowed.
    if (!std::isfinite(price) || price < 0)
        return std::nullopt;
    return price;
}

} // namespace

std::string ProductCatalog::bundledPath() { return Paths::join(Paths::resources(), "Store/products.json"); }

double ProductCatalog::replyDelay()
{
    Value delay = Settings::shared().value(kReplyDelaySetting);
    // A missing or non-numeric setting means no delay.
    if (!delay.isNumber())
        return 0;
    double seconds = delay.asReal();
    // E.g. 40 becomes 25 and -3 becomes 0; a non-finite value gives 0.
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, kMaxReplyDelay) : 0;
}

std::optional<std::vector<Product>> ProductCatalog::load(const std::string& path, std::string& error)
{
    auto text = Files::readText(path);
    if (!text) {
        error = "The store's product table " + path + " cannot be read.";
        return std::nullopt;
    }
    return parse(*text, error);
}

std::optional<std::vector<Product>> ProductCatalog::parse(const std::string& json, std::string& error)
{
    auto root = Json::parse(json);
    if (!root || !root->isArray()) {
        error = "The store's product table is not a JSON array.";
        return std::nullopt;
    }
    std::vector<Product> products;
    for (const Value& entry : root->asArray()) {
        Product p;
        p.productIdentifier = entry["id"].asString();
        auto price = priceOf(entry["price"]);
        // An entry without an id or a valid price is logged, with its id cut to 100 characters,
        // and skipped; the rest of the table still loads.
        if (p.productIdentifier.empty() || !price) {
            log("Store: left out a product table entry without an id or a valid price ('%s')",
                p.productIdentifier.substr(0, 100).c_str());
            continue;
        }
        p.price = *price;
        p.priceLocale = entry["priceLocale"].asString();
        p.localizedTitle = entry["title"].asString();
        // consumable is true when the field is missing.
        p.consumable = entry["consumable"].asBool(true);
        products.push_back(std::move(p));
    }
    // An array with no usable entries gives an empty list, not an error.
    return products;
}

} // namespace platform
