// storegen OUTPUT.json: writes the store stand-in's product table from the pack catalogue's own product
// identifiers (the built-in prefixes of both device kinds), so that the two never drift apart.

#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Value.h"

#include <cstdio>
#include <string>

namespace {

struct Offer {
    int32_t type;
    double price;
    const char* title;
    bool consumable;
};

// What each product costs in the stand-in store and how it is called there.
constexpr Offer kOffers[]{
    {4, 0.99, "Yellow tube refill", true},
    {5, 0.99, "Green tube refill", true},
    {6, 0.99, "Cyan tube refill", true},
    {7, 0.99, "Magenta tube refill", true},
    {PurchasePacks::kTypeAllTubes, 1.99, "All tubes refill", true},
    // Bought once; a restore brings it back.
    {PurchasePacks::kItemTypeAllItems, 4.99, "Unlimited tubes", false},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: storegen OUTPUT.json\n");
        return 2;
    }
    platform::Value table = platform::Value::array();
    for (auto kind : {TavPurchasePacks::DeviceKind::Phone, TavPurchasePacks::DeviceKind::Tablet}) {
        TavPurchasePacks catalog(kind, TavPurchasePacks::ProductPrefixes{});
        for (const Offer& offer : kOffers) {
            std::optional<std::string> id = catalog.getPurchaseIdentifier(offer.type);
            if (!id || !catalog.getPackWithId(*id)) {
                std::fprintf(stderr, "storegen: the catalogue sells no product of type %d\n", int(offer.type));
                return 1;
            }
            platform::Value product = platform::Value::dictionary();
            product.set("id", *id);
            product.set("price", offer.price);
            product.set("priceLocale", "en_US");
            product.set("title", offer.title);
            product.set("consumable", offer.consumable);
            table.append(std::move(product));
        }
    }
    if (!platform::Json::write(argv[1], table)) {
        std::fprintf(stderr, "storegen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
