/*
 * Feeds content-server replies to AppsGridNews::updateAppsGridWithJSONStr and reads back the kept
 * entries, the settings and how later or malformed replies change them. Position conversion and
 * the retina image address rewrite get table-driven cases of their own. The gift test works on the
 * shared instance, because an AppsGridItem builds its gift address from that instance's "giftUrl".
 * It ends by loading "{}" so no gift address is left set.
 */
#include "PromoFixture.h"

#include "Classes/Promo/AppsGridItem.h"

namespace promo {
namespace {

using GridParseTest = PromoFixture;

// Mixes string and numeric values, and includes entries that must be dropped: one without
// friendId, one whose friendId is a number, and a bare string. The ad list holds a number among
// its strings.
const char* const kFixture = R"({
  "friendsList": [
    {"friendId": "qztavrin", "position": "7", "title": "Tavrin", "description": "Tavrin the dog",
     "storeUrl": "http://store.example/app?ID=123&mt=8", "iconUrl": "http://cdn.example/icons57/tavrin57.png",
     "gridButtonUrl": "http://cdn.example/btn/tavrin60.png", "price": "0.99", "ia": "1", "hidden": "0", "2f1d": "0"},
    {"friendId": "qzother", "position": 2, "title": "Other", "description": "", "storeUrl": "http://store.example/app?id=456",
     "iconUrl": "http://cdn.example/icons/other57.png", "price": 0, "ia": "0", "hidden": "1", "2f1d": "1"},
    {"friendId": "qzthird", "position": " 3.9xyz", "title": 12, "price": "-1"},
    {"title": "skipped: no friendId"},
    {"friendId": 42},
    "not an object"
  ],
  "adProviderPriority": ["vellmark:http://ads.example/house", "iad", 7, "admob"],
  "offersProvider": "any", "ip": "203.0.113.7", "fbl": "http://social.example/%@",
  "aboutFBUrl": "http://social.example/pages/%@", "aboutTWUrl": "http://micro.example/maker",
  "giftUrl": "http://store.example/gift?id=%@", "pnp": "http://push.example/register",
  "promoText": "Made with Tavrin", "promoRichText": "<p>Made with <b>Tavrin</b></p>",
  "iapuPacks": {"id": "daily", "price": "0", "items": [{"name": "allItems", "amount": "2"}]},
  "firstInstall": "true", "news_body": "Notify me", "news_subject": "Subscribe", "subscribed": "false",
  "subscriptionEmail": "news@maker.example"
})";

// Every key of the reply, the entries sorted with this app's own first, and what a later reply without
// them leaves: defaults for the settings, an unchanged first-install flag when it is no string.
TEST_F(GridParseTest, TheConfigurationAndTheEntries)
{
    AppsGridNews grid;
    ASSERT_TRUE(grid.updateAppsGridWithJSONStr(kFixture));
    const auto& items = *grid.getGridItems();
    // Six friendsList elements give three items, because the entry without friendId, the one with
    // numeric friendId and the non-object are skipped.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->appId(), "qztavrin");
    // The reply says "7", but as this app's own entry it takes kOwnPosition and sorts first.
    EXPECT_EQ(items[0]->positionInGrid(), AppsGridItem::kOwnPosition);
    EXPECT_TRUE(items[0]->giftIconEnabled());
    EXPECT_TRUE(items[0]->isThisAppItem());
    // "ia": "1" marks the app as installed.
    EXPECT_TRUE(items[0]->wasAppInstalledOnDevice());
    EXPECT_FALSE(items[0]->isAppHidden()) << "\"hidden\": \"0\"";
    EXPECT_FALSE(items[0]->isApp2for1Disabled()) << "\"2f1d\": \"0\"";
    // The price arrives as the string "0.99" and is read as a float.
    EXPECT_FLOAT_EQ(items[0]->price(), 0.99f);
    EXPECT_EQ(items[0]->getLongAppTitle(), "Tavrin the dog");
    // The device address is the friendId followed by "://".
    EXPECT_EQ(items[0]->appDeviceURL(), "qztavrin://");
    EXPECT_EQ(items[1]->appId(), "qzother");
    EXPECT_TRUE(items[1]->isAppHidden());
    EXPECT_TRUE(items[1]->isApp2for1Disabled());
    EXPECT_FALSE(items[1]->wasAppInstalledOnDevice()) << "\"ia\": \"0\"";
    // A numeric price of 0 makes the app free.
    EXPECT_TRUE(items[1]->isFreeApp());
    // The description is empty, so the long title falls back to "Other".
    EXPECT_EQ(items[1]->getLongAppTitle(), "Other");
    EXPECT_EQ(items[2]->appId(), "qzthird");
    // " 3.9xyz" gives 3, skipping the leading space, cutting the fraction and ignoring the
    // trailing text.
    EXPECT_EQ(items[2]->positionInGrid(), 3);
    // A numeric title (12) gives no title.
    EXPECT_FALSE(items[2]->title());
    EXPECT_FALSE(items[2]->giftIconEnabled());

    // The number 7 is dropped and the order of the strings is kept.
    EXPECT_EQ(grid.adProvidersList(), (std::vector<std::string>{"vellmark:http://ads.example/house", "iad", "admob"}));
    // With "offersProvider": "any", neither offer flag is on.
    EXPECT_FALSE(grid.tapJoyEnabled());
    EXPECT_FALSE(grid.appCircleEnabled());
    EXPECT_EQ(grid.my_WAN_IP(), "203.0.113.7");
    EXPECT_EQ(grid.fbLikeLink(), "http://social.example/%@");
    EXPECT_EQ(grid.aboutTWLink(), "http://micro.example/maker");
    EXPECT_EQ(grid.pushNotificationsURL(), "http://push.example/register");
    // promoHTML comes from promoRichText, not promoText.
    EXPECT_EQ(grid.promoHTML(), "<p>Made with <b>Tavrin</b></p>");
    ASSERT_TRUE(grid.purchasePacksJSON());
    // The single iapuPacks object gives size 1, not a count of its three keys.
    EXPECT_EQ(grid.purchasePacksJSON()->size(), 1u);
    EXPECT_TRUE(grid.firstInstall());
    EXPECT_EQ(grid.newsletterSubscribeEmail(), "news@maker.example");
    // "subscribed": "false" gives no subscription code.
    EXPECT_FALSE(grid.newsletterSubscriptionCode());

    ASSERT_TRUE(grid.updateAppsGridWithJSONStr(
        R"({"adProviderPriority": "iad", "firstInstall": true, "subscribed": "true",
            "friendsList": [{"friendId": "qztavrin", "price": -1}]})"));
    // A single string instead of an array becomes a one-element list.
    EXPECT_EQ(grid.adProvidersList(), std::vector<std::string>{"iad"});
    // Still true from the first reply.
    EXPECT_TRUE(grid.firstInstall());
    // "subscribed": "true" is returned as the text "true".
    EXPECT_EQ(grid.newsletterSubscriptionCode(), "true");
    // fbl is absent from this reply, so it falls back to "0" instead of keeping the earlier link.
    EXPECT_EQ(grid.fbLikeLink(), "0");
    EXPECT_FALSE(grid.pushNotificationsURL());
    EXPECT_FALSE(grid.purchasePacksJSON());
    // The entries are replaced by this reply's one entry, not merged with the earlier three.
    ASSERT_EQ(grid.getGridItems()->size(), 1u);
    EXPECT_FALSE(grid.getGridItems()->front()->giftIconEnabled());

    // Text that is no JSON object empties the entries and keeps the settings.
    for (const char* text : {"[]", "<html>", "", "\"text\""}) {
        // Each fails: a JSON array, non-JSON text, empty text and a JSON string.
        EXPECT_FALSE(grid.updateAppsGridWithJSONStr(text)) << text;
        EXPECT_TRUE(grid.getGridItems()->empty());
        // The ad list set by the second reply above survives.
        EXPECT_EQ(grid.adProvidersList(), std::vector<std::string>{"iad"});
    }
}

// A position is a whole number: a real is cut towards zero (never rounded, never floored), text gives its
// leading whole number, and what lies outside 32 bits stops at their ends.
TEST_F(GridParseTest, PositionsAreWholeNumbersCutTowardsZero)
{
    struct Case {
        const char* position;
        int32_t expected;
    } cases[] = {
        {"3.9", 3},
        {"-3.9", -3},
        {"3.1", 3},
        {"-0.5", 0},
        {"\"3.9\"", 3},
        {"\"-3.9\"", -3},
        {"1e12", 2147483647},
        {"-1e12", -2147483647 - 1},
        {"\"-99999999999\"", -2147483647 - 1},
        {"null", 0},
        {"true", 0},
    };
    for (const Case& c : cases) {
        AppsGridNews grid;
        // The case text is spliced in raw, so it stays a JSON number, string, null or bool. For
        // example, 1e12 gives 2147483647 and "-0.5" gives 0.
        ASSERT_TRUE(grid.updateAppsGridWithJSONStr(
            std::string(R"({"friendsList": [{"friendId": "qzsum", "position": )") + c.position + "}]}"));
        ASSERT_EQ(grid.getGridItems()->size(), 1u) << c.position;
        EXPECT_EQ(grid.getGridItems()->front()->positionInGrid(), c.expected) << c.position;
    }
}

TEST_F(GridParseTest, TheRetinaRewrite)
{
    struct Case {
        const char* url;
        bool icon;
        const char* retina;
    } cases[] = {
        {"http://h/p57/icon57.png", true, "http://h/p57/icon114.png"},
        {"http://h/p57/a57b57.png?size=57", true, "http://h/p57/a114b114.png?size=57"},
        {"http://h/p57/icon.png", true, "http://h/p57/icon.png"},
        {"http://h/btn/tavrin60.png", false, "http://h/btn/tavrin120.png"},
        {"http://h/btn/tavrin57.png", false, "http://h/btn/tavrin57.png"},
        {"http://h57", true, "http://h57"},
    };
    platform::Screen::configure("phone-retina");
    for (const Case& c : cases)
        EXPECT_EQ(AppsGridNews::getRetinaImageUrl(c.url, c.icon), c.retina) << c.url;
    // Screen::configure is global, and on a non-retina phone no address is rewritten.
    platform::Screen::configure("phone");
    EXPECT_EQ(AppsGridNews::getRetinaImageUrl("http://h/icon57.png", true), "http://h/icon57.png");
}

// The gift page takes the store id by literal replacement; a missing part gives none.
TEST_F(GridParseTest, TheGiftAddress)
{
    std::shared_ptr<AppsGridNews> shared = AppsGridNews::sharedAppsGridNews();
    ASSERT_TRUE(shared->updateAppsGridWithJSONStr(R"({"giftUrl": "http://store.example/gift?id=%@&x=%n%@"})"));
    AppsGridItem item("qzother");
    // An uppercase "ID=" is matched as well as "id=".
    item.setAppStoreURL("http://store.example/app?ID=123&mt=8");
    EXPECT_EQ(item.appStoreGiftUrl(), "http://store.example/gift?id=123&x=%n%@");
    item.setAppStoreURL("http://store.example/app?id=9");
    EXPECT_EQ(item.appStoreGiftUrl(), "http://store.example/gift?id=9&x=%n%@");
    item.setAppStoreURL("http://store.example/app?name=x");
    EXPECT_FALSE(item.appStoreGiftUrl());
    EXPECT_FALSE(item.openAppStoreGiftUrl());
    item.setAppStoreURL(std::nullopt);
    EXPECT_FALSE(item.appStoreGiftUrl());
    // "{}" clears giftUrl, so no item gets a gift address afterwards.
    shared->updateAppsGridWithJSONStr("{}");
    item.setAppStoreURL("http://store.example/app?id=9");
    EXPECT_FALSE(item.appStoreGiftUrl());
}

} // namespace
} // namespace promo
