// The pack catalogue: the built-in packs of each device kind, the configuration's overrides, the
// identifiers and images of the items, the items a purchase button shows, and the product table the store
// stand-in reads.
#include "Classes/Store/PurchaseButtonItem.h"
#include "Classes/Store/PurchasePack.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/StoreProduct.h"
#include "Platform/UI/Image.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using Kind = TavPurchasePacks::DeviceKind;
using Items = PurchasePack::Items;

// The built-in product prefixes. A product id is the prefix, a dot and a suffix, e.g. kPhone +
// ".refilltube1".
const std::string kPhone = TavPurchasePacks::kDefaultPhonePrefix;
const std::string kTablet = TavPurchasePacks::kDefaultTabletPrefix;

// Parses a JSON literal into the array form the catalogue constructor takes. A parse failure fails
// the test with the text, and an empty array is returned so the test still runs.
platform::Value::Array packsArray(const char* json)
{
    auto parsed = platform::Json::parse(json);
    EXPECT_TRUE(parsed && parsed->isArray()) << json;
    return parsed ? parsed->asArray() : platform::Value::Array{};
}

// The items of a pack that holds the same amount of each of the four tubes, in tube order.
// tubes(3) is the push pack's item list.
Items tubes(int32_t amount) { return {{"tube1", amount}, {"tube2", amount}, {"tube3", amount}, {"tube4", amount}}; }

// Without a configuration every pack has its defaults and no price; the all-tubes refill is the one
// pack that differs between the device kinds. There is no pack for the all-tubes offer.
TEST(PurchasePacksTest, DefaultPacksOfEachDeviceKind)
{
    // One row per default pack: the id and the type and subtype the getters return, plus its exact
    // item list.
    struct Expected {
        std::string id;
        int32_t type;
        int32_t subType;
        Items items;
    };
    for (Kind kind : {Kind::Tablet, Kind::Phone}) {
        SCOPED_TRACE(kind == Kind::Tablet ? "tablet" : "phone");
        // An empty ProductPrefixes gives the default prefixes, as the expected ids built from
        // kTablet or kPhone show.
        TavPurchasePacks catalog(kind, {});
        const std::string prefix = kind == Kind::Tablet ? kTablet : kPhone;
        // Subtypes 4 to 7 are the types that getItemIdentifier maps to tube1 to tube4, so each
        // single-tube pack's subtype names its tube.
        std::vector<Expected> expected{
            {prefix + ".refilltube1", 1, 4, {{"tube1", 75}}},
            {prefix + ".refilltube2", 1, 5, {{"tube2", 75}}},
            {prefix + ".refilltube3", 1, 6, {{"tube3", 75}}},
            {prefix + ".refilltube4", 1, 7, {{"tube4", 75}}},
            {"tube1", 3, 4, {{"tube1", 12}}},
            {"tube2", 3, 5, {{"tube2", 12}}},
            {"tube3", 3, 6, {{"tube3", 12}}},
            {"tube4", 3, 7, {{"tube4", 12}}},
            {prefix + ".refillalltubes", 2, 1, tubes(kind == Kind::Tablet ? 75 : 50)},
            {prefix + ".inifinity", 7, 201105059, {{"allItems", 999999}}},
            {"push", 4, 0, tubes(3)},
            {"daily", 5, 0, {{"allItems", 1}}},
            {"firstInstallPack", 6, 0, {}},
        };
        // The size check makes the list exhaustive. A default pack added or dropped fails here
        // even if every lookup below succeeds.
        EXPECT_EQ(catalog.packs().size(), expected.size());
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.id);
            auto pack = catalog.getPackWithId(e.id);
            ASSERT_TRUE(pack);
            EXPECT_EQ(pack->packId(), e.id);
            EXPECT_EQ(pack->packType(), e.type);
            EXPECT_EQ(pack->packSubType(), e.subType);
            EXPECT_EQ(pack->items(), e.items);
            // -1 is the price of a pack that no configuration has priced.
            EXPECT_EQ(pack->price(), -1.0f);
        }
        // Type 1 has the offer identifier "all", yet no pack carries that id.
        EXPECT_EQ(catalog.getOfferIdentifier(1), "all");
        EXPECT_FALSE(catalog.getPackWithId("all"));
    }
}

// The identifiers and images by type; "none" and no identifier for every other type.
TEST(PurchasePacksTest, IdentifiersAndImagesByType)
{
    // Item and offer identifiers are checked on the phone catalogue only. Purchase identifiers and
    // image paths are checked for both kinds.
    TavPurchasePacks phone(Kind::Phone, {});
    TavPurchasePacks tablet(Kind::Tablet, {});
    struct Case {
        int32_t type;
        const char* item;
        const char* offer;
        // A null suffix means getPurchaseIdentifier returns nullopt on both kinds, as for types 0,
        // 8 and 21102009.
        const char* suffix; // null: no product
        const char* phoneImage;
        const char* tabletImage;
    } cases[] = {
        {4, "tube1", "tube1", "refilltube1", "yellow.png", "yellowIpad.png"},
        {5, "tube2", "tube2", "refilltube2", "green.png", "greenIpad.png"},
        {6, "tube3", "tube3", "refilltube3", "cyan.png", "cyanIpad.png"},
        {7, "tube4", "tube4", "refilltube4", "magenta.png", "magentaIpad.png"},
        {1, "none", "all", "refillalltubes", nullptr, nullptr},
        {201105059, "allItems", "none", "inifinity", nullptr, nullptr},
        {21102009, "none", "none", nullptr, nullptr, nullptr},
        {0, "none", "none", nullptr, nullptr, nullptr},
        {8, "none", "none", nullptr, nullptr, nullptr},
    };
    // Turns a possibly null C string into the optional the getters return, so a null column
    // compares as nullopt.
    auto optional = [](const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(phone.getItemIdentifier(c.type), c.item);
        EXPECT_EQ(phone.getOfferIdentifier(c.type), c.offer);
        // The same suffix joins each kind's own prefix. Type 4 gives kPhone + ".refilltube1" on
        // the phone and kTablet + ".refilltube1" on the tablet.
        EXPECT_EQ(phone.getPurchaseIdentifier(c.type),
            c.suffix ? optional((kPhone + "." + c.suffix).c_str()) : std::nullopt);
        EXPECT_EQ(tablet.getPurchaseIdentifier(c.type),
            c.suffix ? optional((kTablet + "." + c.suffix).c_str()) : std::nullopt);
        EXPECT_EQ(phone.getItemImagePath(c.type), optional(c.phoneImage));
        EXPECT_EQ(tablet.getItemImagePath(c.type), optional(c.tabletImage));
    }
    // A single tube's product set is its own refill plus the all-tubes refill and the unlimited
    // product. Type 1 gets only those last two.
    EXPECT_EQ(phone.getProductIdentifiers(5),
        (std::set<std::string>{kPhone + ".refillalltubes", kPhone + ".refilltube2", kPhone + ".inifinity"}));
    EXPECT_EQ(phone.getProductIdentifiers(1),
        (std::set<std::string>{kPhone + ".refillalltubes", kPhone + ".inifinity"}));
    // getItemImageFromId maps an item name to its image and loads it. Matching Image::named's size
    // shows it loaded that file. allItems has no image path, and tube5 is unknown, so both give no
    // image.
    auto yellow = tablet.getItemImageFromId("tube1");
    ASSERT_TRUE(yellow) << "the bundle's yellowIpad.png";
    EXPECT_EQ(yellow->size(), platform::Image::named("yellowIpad.png")->size());
    EXPECT_FALSE(phone.getItemImageFromId("allItems"));
    EXPECT_FALSE(phone.getItemImageFromId("tube5"));
}

// The prefixes are settings over the built-in values.
TEST(PurchasePacksTest, ProductPrefixesComeFromTheSettings)
{
    // The settings file sets only the tablet prefix, so productPrefixes must keep the phone
    // default.
    std::string path = platform::Paths::home() + "/prefix-settings.json";
    ASSERT_TRUE(
        platform::Files::writeAtomically(path, std::string(R"({"storeProductPrefixTablet": "org.example.big"})")));
    platform::Settings settings(path);
    auto prefixes = TavPurchasePacks::productPrefixes(settings);
    EXPECT_EQ(prefixes.tablet, "org.example.big");
    EXPECT_EQ(prefixes.phone, kPhone);
    // The tablet catalogue names its refills with the configured prefix, and the default-prefixed
    // id no longer resolves.
    TavPurchasePacks catalog(Kind::Tablet, prefixes);
    EXPECT_TRUE(catalog.getPackWithId("org.example.big.refilltube3"));
    EXPECT_FALSE(catalog.getPackWithId(kTablet + ".refilltube3"));
}

// A configured pack takes the configuration's price and items and no defaults; everything the element
// does not say right is left out, and amounts are bounded.
TEST(PurchasePacksTest, ConfigurationOverridesPacks)
{
    // Price rules in these elements: a leading number is read from a string ("1.99 EUR" gives
    // 1.99). A numeric 2.99 or "abc" leaves the price at -1. For a repeated id the last element
    // wins. The "all" element, an element without an id and the bare non-object elements yield no
    // pack.
    auto array = packsArray(R"([
        {"id": "daily", "price": "0", "items": [{"name": "allItems", "amount": "2"}]},
        {"id": "com.mimblet.tavrin.refilltube2", "price": "1.99 EUR", "items": {"name": "tube2", "amount": "40"}},
        {"id": "com.mimblet.tavrin.refillalltubes", "price": 2.99, "items": []},
        {"id": "tube1", "price": "abc", "items": [
            {"name": "tube1", "amount": 5}, {"name": "tube2", "amount": "5"}, {"name": "tube3", "amount": " 7 units"},
            {"name": "tube4", "amount": "-3"}, {"amount": "9"}, {"name": 4, "amount": "9"}, "tube1"]},
        {"id": "push", "items": [{"name": "tube1", "amount": "99999999999"}, {"name": "tube2", "amount": "1000000"},
            {"name": "tube3", "amount": "999999"}, {"name": "tube4"}]},
        {"id": "tube2", "price": "1", "items": [{"name": "tube2", "amount": "1"}]},
        {"id": "tube2", "price": "2", "items": [{"name": "tube2", "amount": "2"}]},
        {"id": "all", "items": [{"name": "tube1", "amount": "1"}]},
        {"price": "1", "items": [{"name": "tube1", "amount": "1"}]},
        "daily", 7, null
    ])");
    // The third argument is the configuration's pack array. Ids it does not name keep their
    // defaults, as tube3 and refilltube1 show below.
    TavPurchasePacks catalog(Kind::Phone, {}, array);

    // Item rules in the rows: a configured pack gets no default items (refillalltubes with []
    // stays empty). A single object counts as the item list. Items without a string name, and
    // non-object items, are skipped. A numeric amount or a missing one gives 0. A negative text
    // amount drops the item. Amounts above 999999 clamp to 999999.
    struct Case {
        std::string id;
        float price;
        Items items;
    } cases[] = {
        {"daily", 0.0f, {{"allItems", 2}}},
        {kPhone + ".refilltube2", 1.99f, {{"tube2", 40}}},
        {kPhone + ".refillalltubes", -1.0f, {}},
        {"tube1", -1.0f, {{"tube1", 0}, {"tube2", 5}, {"tube3", 7}}},
        {"push", -1.0f, {{"tube1", 999999}, {"tube2", 999999}, {"tube3", 999999}, {"tube4", 0}}},
        {"tube2", 2.0f, {{"tube2", 2}}},
        // Not configured: the defaults.
        {"tube3", -1.0f, {{"tube3", 12}}},
        {kPhone + ".refilltube1", -1.0f, {{"tube1", 75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto pack = catalog.getPackWithId(c.id);
        ASSERT_TRUE(pack);
        EXPECT_FLOAT_EQ(pack->price(), c.price);
        EXPECT_EQ(pack->items(), c.items);
    }
    EXPECT_FALSE(catalog.getPackWithId("all"));

    // A later reply without packs brings every default back; holders of the old packs keep them.
    auto oldDaily = catalog.getPackWithId("daily");
    // nullopt stands for a reply with no packs. The defaults come back as new pack objects, so the
    // pointer taken before still sees amount 2 while a fresh lookup sees 1.
    catalog.updatePurchasePacksFromGrid(std::nullopt);
    EXPECT_EQ(catalog.getPackWithId("daily")->getItemAmount("allItems"), 1);
    EXPECT_EQ(oldDaily->getItemAmount("allItems"), 2);
    // No array at all gives no packs.
    EXPECT_FALSE(PurchasePack::getPacksFromJSONArray(std::nullopt));
}

// A configured pack without "items" stays empty (no defaults either), and the log names it; an empty
// "items" array says so on purpose and is not reported.
TEST(PurchasePacksTest, AConfiguredPackWithoutItemsStaysEmptyAndIsLogged)
{
    // The log's length is noted first so only the text added by this construction is searched. A
    // missing log reads as empty.
    const std::string logPath = platform::Paths::logs() + "/tavrin.log";
    size_t before = platform::Files::readText(logPath).value_or("").size();
    TavPurchasePacks catalog(Kind::Phone, {},
        packsArray(R"([{"id": "daily", "price": "0"}, {"id": "push", "items": []}])"));
    ASSERT_TRUE(catalog.getPackWithId("daily"));
    EXPECT_TRUE(catalog.getPackWithId("daily")->items().empty());
    EXPECT_TRUE(catalog.getPackWithId("push")->items().empty());
    std::string log = platform::Files::readText(logPath).value_or("").substr(before);
    EXPECT_NE(log.find("pack \"daily\" of the configuration has no \"items\"; it stays empty"), std::string::npos)
        << log;
    // push had an explicit empty "items" array, so no log line names it.
    EXPECT_EQ(log.find("\"push\""), std::string::npos) << log;
}

// floatValue and integerValue read the leading number of a text, like the configuration's price
// and amount strings. Leading spaces and a plus sign are accepted and trailing text is ignored.
// "+3.5e1x" is 35 as a float but 3 as an integer, which stops at the dot. ".5" has no integer.
// Integers clamp to the int32 range. "inf", "nan", "1e99" as a float, a lone "-" and empty text
// give nullopt. "0x10" reads only its 0.
TEST(PurchasePacksTest, PriceAndAmountTexts)
{
    struct Case {
        const char* text;
        std::optional<float> price;
        std::optional<int32_t> amount;
    } cases[] = {
        {"0.99", 0.99f, 0},
        {" 12", 12.0f, 12},
        {"+3.5e1x", 35.0f, 3},
        {".5", 0.5f, std::nullopt},
        {"-2", -2.0f, -2},
        {"2147483648", 2147483648.0f, 2147483647},
        {"-99999999999", -99999999999.0f, -2147483647 - 1},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"0x10", 0.0f, 0},
        {"1e99", std::nullopt, 1},
        {"-", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PurchasePack::floatValue(c.text), c.price);
        EXPECT_EQ(PurchasePack::integerValue(c.text), c.amount);
    }
}

// A purchase button shows the pack's tubes in tube order, then its unlimited goods; amounts of 0 show
// nothing.
TEST(PurchasePacksTest, ButtonItemsOfAPack)
{
    // A hand-built pack checks ordering and filtering apart from the defaults.
    TavPurchasePacks catalog(Kind::Tablet, {});
    PurchasePack pack("mixed");
    pack.addItem("tube4", 9);
    pack.addItem("tube2", 75);
    pack.addItem("tube3", 0);
    pack.addItem("allItems", 999999);
    // Tubes come first in tube order: tube2 before tube4, though added after it. The zero-amount
    // tube3 is left out. allItems follows as type 201105059 with an empty image, since that type
    // has no image path.
    auto items = catalog.getPurchaseButtonItemsFromPurchasePack(pack);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->type(), 5);
    EXPECT_EQ(items[0]->amount(), 75);
    EXPECT_EQ(items[0]->image(), "greenIpad.png");
    EXPECT_EQ(items[1]->type(), 7);
    EXPECT_EQ(items[1]->amount(), 9);
    EXPECT_EQ(items[2]->type(), 201105059);
    EXPECT_EQ(items[2]->amount(), 999999);
    EXPECT_EQ(items[2]->image(), "");

    // firstInstallPack has no items, so its button shows none.
    EXPECT_TRUE(catalog.getPurchaseButtonItemsFromPurchasePack(*catalog.getPackWithId("firstInstallPack")).empty());
}

// The store stand-in sells exactly the catalogue's products of both device kinds, each at a price.
TEST(PurchasePacksTest, StoreProductTableMatchesTheCatalogue)
{
    std::string error;
    // TAVRIN_RESOURCES names the resources directory. error receives the reason if the table
    // cannot be loaded.
    auto products = platform::ProductCatalog::load(std::string(TAVRIN_RESOURCES) + "/Store/products.json", error);
    ASSERT_TRUE(products) << error;
    std::set<std::string> listed;
    for (const platform::Product& product : *products) {
        SCOPED_TRACE(product.productIdentifier);
        // insert reports false in second for an identifier already seen.
        EXPECT_TRUE(listed.insert(product.productIdentifier).second) << "listed twice";
        EXPECT_GT(product.price, 0);
        EXPECT_FALSE(product.localizedTitle.empty());
        // Only the products whose id contains ".inifinity" may be non-consumable, and every other
        // one must be consumable.
        EXPECT_EQ(product.consumable, product.productIdentifier.find(".inifinity") == std::string::npos);
    }
    std::set<std::string> sold;
    for (Kind kind : {Kind::Tablet, Kind::Phone}) {
        TavPurchasePacks catalog(kind, {});
        // The product sets of types 4 to 7 are merged over both device kinds.
        for (int32_t type : {4, 5, 6, 7}) {
            auto ids = catalog.getProductIdentifiers(type);
            sold.insert(ids.begin(), ids.end());
        }
    }
    // Set equality checks both directions: the table lists nothing the catalogue lacks, and the
    // catalogue sells nothing the table leaves out.
    EXPECT_EQ(listed, sold);
}

} // namespace
