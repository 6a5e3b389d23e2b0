// Install offers of the apps grid: which grid apps are offered for a pack's price and in which order from
// visit to visit, what is kept in Documents "GridApps.json", when a newly found install asks the server
// again, and an opened offer completed once its app is installed.
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Store/AppCircleOffer.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UI/Image.h"
#include "Support/EventLog.h"

#include "OfferFixture.h"

namespace {

using GridItems = std::vector<std::shared_ptr<AppsGridItem>>;

class AppsGridOffersTest : public OfferFixture {
protected:
    // A grid entry; with an icon, its picture is in the grid's image cache.
    static std::shared_ptr<AppsGridItem> app(const std::string& id, float price, bool icon = true)
    {
        auto item = std::make_shared<AppsGridItem>(id);
        item->setPrice(price);
        item->setTitle(id + " title");
        item->setAppStoreURL("https://store.example/" + id);
        std::string url = "https://icons.example/" + id + "/icon57.png";
        item->setIconURL(url);
        if (icon) {
            std::filesystem::create_directories(AppsGridNews::imageCacheFilePath());
            std::vector<uint8_t> rgba(16 * 4, 200);
            EXPECT_TRUE(platform::Image(4, 4, rgba).writePng(AppsGridNews::imageCachePathForURL(*item->iconURL())));
        }
        return item;
    }
    static std::vector<std::string> ids(const std::vector<std::shared_ptr<AppCircleOffer>>& offers)
    {
        std::vector<std::string> out;
        for (const auto& offer : offers)
            out.push_back(offer->appId());
        return out;
    }
    static platform::Value savedFile()
    {
        return platform::PropertyList::read(AppsGridOffers::dataFilePath()).value_or(platform::Value());
    }
};

// Apps of the pack's price come in grid order, and each visit starts after the app the last one started
// with; an app no longer in the list leaves the order and the remembered app alone.
TEST_F(AppsGridOffersTest, EachVisitStartsWithTheNextApp)
{
    AppsGridOffers offers;
    GridItems grid{app("qza", 0.99f), app("qzb", 0.99f), app("qzc", 0.99f)};
    EXPECT_EQ(ids(offers.getOffersForPrice(0.99f, grid)), (std::vector<std::string>{"qza", "qzb", "qzc"}));
    EXPECT_EQ(ids(offers.getOffersForPrice(0.99f, grid)), (std::vector<std::string>{"qzb", "qzc", "qza"}));
    EXPECT_EQ(ids(offers.getOffersForPrice(0.99f, grid)), (std::vector<std::string>{"qzc", "qza", "qzb"}));
    EXPECT_EQ(ids(offers.getOffersForPrice(0.99f, grid)), (std::vector<std::string>{"qza", "qzb", "qzc"}));
    EXPECT_TRUE(offers.didChange());

    GridItems without{grid[1], grid[2]};
    EXPECT_EQ(ids(offers.getOffersForPrice(0.99f, without)), (std::vector<std::string>{"qzb", "qzc"}));
    EXPECT_EQ(offers.lastShownOfferAppIdForPrice().at("0.99"), "qza");

    AppsGridOffers single;
    EXPECT_EQ(ids(single.getOffersForPrice(0.99f, {grid[0]})), std::vector<std::string>{"qza"});
    EXPECT_TRUE(single.lastShownOfferAppIdForPrice().empty()) << "one offer: nothing to turn";

    offers.saveInstalledApps();
    EXPECT_EQ(savedFile()["loai"]["0.99"].asString(), "qza");
    EXPECT_FALSE(offers.didChange());

    const std::shared_ptr<AppCircleOffer> offer = offers.getOffersForPrice(0.99f, grid).front();
    EXPECT_TRUE(offer->isAppsGridOffer());
    EXPECT_EQ(offer->appName(), offer->appId() + " title");
    EXPECT_EQ(offer->referralUrl(), "https://store.example/" + offer->appId());
    EXPECT_TRUE(offer->appIcon());
    EXPECT_FLOAT_EQ(offer->appPrice(), 0.99f);
}

// Which apps a pack can be earned with: only apps of exactly its price, both above zero, not installed (by
// the server's word or the desktop's), not excluded, and with an icon to show.
TEST_F(AppsGridOffersTest, WhichAppsAreOffered)
{
    struct Case {
        const char* name;
        float packPrice;
        std::function<std::shared_ptr<AppsGridItem>()> make;
        bool offered;
    };
    const Case cases[] = {
        {"equal prices", 0.99f, [] { return app("qzok", 0.99f); }, true},
        {"another price", 1.99f, [] { return app("qzok", 0.99f); }, false},
        {"an unset pack price and an unpriced app", -1.0f, [] { return app("qzok", -1.0f); }, false},
        {"a free pack and a free app", 0.0f, [] { return app("qzok", 0.0f); }, false},
        {"a negative app price", 0.99f, [] { return app("qzok", -0.99f); }, false},
        {"no icon", 0.99f, [] { return app("qznoicon", 0.99f, false); }, false},
        {"excluded", 0.99f,
            [] {
                auto a = app("qzok", 0.99f);
                a->setIsApp2for1Disabled(true);
                return a;
            },
            false},
        {"installed by the server's word", 0.99f,
            [] {
                auto a = app("qzok", 0.99f);
                a->setWasAppInstalledOnDevice(true);
                return a;
            },
            false},
        {"installed on the desktop", 0.99f,
            [this] {
                install("qzok");
                return app("qzok", 0.99f);
            },
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installedApps.clear();
        applySettings();
        std::filesystem::remove(AppsGridOffers::dataFilePath());
        AppsGridOffers offers;
        GridItems grid{c.make(), app("qzother", 5.0f)};
        offers.updateInstalledAppsFromDeviceAndWithGridApps(grid);
        EXPECT_EQ(offers.getOffersForPrice(c.packPrice, grid).size(), c.offered ? 1u : 0u);
    }
}

// The file keeps the installed apps, the pending offers and the rotation; keys of another type are left
// out, a missing or broken file gives the empty state.
TEST_F(AppsGridOffersTest, SavedState)
{
    {
        AppsGridOffers offers;
        offers.updateInstalledAppsFromDeviceAndWithGridApps({[] {
            auto a = app("qzseen", 1);
            a->setWasAppInstalledOnDevice(true);
            return a;
        }()});
        offers.setLastShownOfferAppIdForPrice({{"0.99", "qza"}});
        offers.addPendingOffer("com.mimblet.tavrinhd.refilltube2", "qzpuzzle", 0.99f);
    }
    AppsGridOffers back;
    EXPECT_TRUE(back.installedApps().count("qzseen"));
    EXPECT_EQ(back.pendingRewards(),
        (std::map<std::string, std::string>{{"qzpuzzle", "com.mimblet.tavrinhd.refilltube2"}}));
    EXPECT_EQ(back.lastShownOfferAppIdForPrice(), (std::map<std::string, std::string>{{"0.99", "qza"}}));
    platform::Value file = savedFile();
    EXPECT_TRUE(file["ias"].isArray());
    EXPECT_TRUE(file["iap"].isDictionary());
    EXPECT_TRUE(file["loai"].isDictionary());

    platform::Value wrong = platform::Value::dictionary();
    wrong.set("ias", "qzseen");
    wrong.set("iap", platform::Value::array());
    platform::Value shown = platform::Value::dictionary();
    shown.set("0.99", 5);
    wrong.set("loai", shown);
    ASSERT_TRUE(
        platform::PropertyList::write(AppsGridOffers::dataFilePath(), wrong, platform::PropertyList::Format::Xml));
    AppsGridOffers odd;
    EXPECT_FALSE(odd.installedApps().count("qzseen"));
    EXPECT_TRUE(odd.pendingRewards().empty());
    EXPECT_TRUE(odd.lastShownOfferAppIdForPrice().empty());

    std::ofstream(AppsGridOffers::dataFilePath()) << "garbage";
    EXPECT_TRUE(AppsGridOffers().pendingRewards().empty());
}

// An install the desktop reveals during the first two grid requests of a run forces another, so that the
// server hears of it; from the third on it is only saved.
TEST_F(AppsGridOffersTest, NewInstallsAskTheServerAgainEarlyInARun)
{
    std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
    // Without a content server each request fails at once, and counts.
    while (grid->gridRequestsCounter() < 2) {
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
    }
    auto newInstall = [&](const std::string& id) {
        install(id);
        AppsGridOffers offers;
        offers.updateInstalledAppsFromDeviceAndWithGridApps({app(id, 0.99f)});
        EXPECT_TRUE(AppsGridOffers().installedApps().count(id)) << "saved";
        bool forced = grid->forceGridRefreshFlag();
        platform::RunLoop::main().runPending();
        return forced;
    };
    if (grid->gridRequestsCounter() == 2) {
        EXPECT_TRUE(newInstall("qzsecond"));
        EXPECT_EQ(grid->gridRequestsCounter(), 3) << "asked again";
    }
    EXPECT_FALSE(newInstall("qzthird"));
    EXPECT_EQ(grid->gridRequestsCounter(), 3);
}

// An offer opened for a grid app is credited at the launch after its app is installed, once.
TEST_F(AppsGridOffersTest, OpenedOfferIsCompletedOnceItsAppIsInstalled)
{
    const size_t earlier = readEventLog().size();
    AppsGridOffers::sharedOffers()->addPendingOffer("com.mimblet.tavrinhd.refilltube2", "qzpuzzle", 0.99f);
    AppsGridOffers::resetSharedOffers();
    auto status = TavStatus::loadStatus();
    status->processCompletedAppsGridOffers();
    EXPECT_EQ(status->tube2Count(), 0) << "not installed yet";

    install("qzpuzzle");
    AppsGridOffers::resetSharedOffers();
    status = TavStatus::loadStatus();
    status->processCompletedAppsGridOffers();
    EXPECT_EQ(status->tube2Count(), 75);
    AppsGridOffers::resetSharedOffers();
    status = TavStatus::loadStatus();
    status->processCompletedAppsGridOffers();
    EXPECT_EQ(status->tube2Count(), 75) << "once";

    auto offerEvents = [earlier] {
        std::vector<LoggedEvent> events = readEventLog();
        events.erase(events.begin(), events.begin() + std::ptrdiff_t(std::min(earlier, events.size())));
        std::erase_if(events, [](const LoggedEvent& e) {
            return e.event.rfind("InAppPurchase2for1", 0) != 0 && e.event != "RewardStats";
        });
        return events;
    };
    std::vector<LoggedEvent> events = offerEvents();
    EXPECT_EQ(events,
        (std::vector<LoggedEvent>{
            {0, "InAppPurchase2for1Started",
                {{"appId", "qzpuzzle"}, {"rewardId", "com.mimblet.tavrinhd.refilltube2"}, {"price", "0.99"}}},
            {0, "InAppPurchase2for1Completed",
                {{"appId", "qzpuzzle"}, {"rewardId", "com.mimblet.tavrinhd.refilltube2"}}},
            {0, "RewardStats", {{"reward", "2for1"}}},
        }));
    AppsGridOffers::sharedOffers()->removePendingOfferForApp("qzpuzzle");
    EXPECT_EQ(offerEvents().size(), events.size()) << "nothing pending for it any more: nothing logged";
}

} // namespace
