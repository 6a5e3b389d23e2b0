#include "PromoFixture.h"

#include "Classes/Engine/QzURLUtils.h"
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNewsDelegate.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Classes/Store/PurchasePack.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Log.h"

#include <atomic>
#include <condition_variable>
#include <set>

namespace promo {
namespace {

const char* const kGridPath = "/rest/chumly/v1/iPad/";

// Records what a first grid load gives.
class FakeRewards : public GridFirstRunRewards {
public:
    bool didGiveInitialReward() const override { return given; }
    void setDidGiveInitialReward(bool g) override
    {
        given = g;
        calls.push_back(g ? "given" : "not given");
    }
    void awardDailyPack() override { calls.push_back("daily"); }
    void awardFirstInstallPack() override { calls.push_back("firstInstall"); }
    void saveNewStatusNow() override { calls.push_back("save"); }
    void checkForPendingRewardsToShowInTopViewController() override { calls.push_back("bubbles"); }
    bool given = false;
    std::vector<std::string> calls;
};

class GridFetchTest : public PromoFixture {
protected:
    void SetUp() override
    {
        PromoFixture::SetUp();
        red = pngBytes(255, 0, 0);
        blue = pngBytes(0, 0, 255);
        green = pngBytes(0, 255, 0);
        server.http.Post(kGridPath, [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::unique_lock lock(replyMutex);
            int call = ++gridCalls;
            if (stallFirst && call == 1)
                replyCv.wait(lock, [this] { return released; });
            res.status = gridStatus;
            if (breakOff) {
                // The headers promise more than ever comes.
                res.set_content_provider(gridReply.size() + 100, gridType,
                    [this](size_t, size_t, httplib::DataSink& sink) {
                        sink.write(gridReply.data(), gridReply.size());
                        return false;
                    });
                return;
            }
            res.set_content(call == 1 && stallFirst ? firstReply : gridReply, gridType);
        });
        server.http.Get("/icons/a/icon57.png", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(red, "image/png");
        });
        server.http.Get("/icons/b/icon57.png", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(blue, "image/png");
        });
        server.http.Get("/icons/page.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>sign in first</html>", "text/html");
        });
        server.http.Get("/btn/tavrin60.png", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(green, "image/png");
        });
        server.http.Get("/push", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("", "text/plain");
        });
        startServer();
        gridReply = gridJson();
        grid = std::make_shared<AppsGridNews>();
        grid->storeHooks().firstRunRewards = [this] { return &rewards; };
        grid->storeHooks().installedAppIds = [] { return std::vector<std::string>{"qzother", "odd&id=1"}; };
    }
    void TearDown() override
    {
        releaseFirst();
        grid.reset();
        PromoFixture::TearDown();
    }
    std::string gridJson(const std::string& extra = "")
    {
        return R"({"friendsList": [
            {"friendId": "qzother", "position": 2, "title": "Other", "iconUrl": ")"
            + server.url("/icons/a/icon57.png") + R"("},
            {"friendId": "qzthird", "position": "5", "title": "Third", "iconUrl": ")"
            + server.url("/icons/b/icon57.png") + R"("},
            {"friendId": "qzbroken", "position": 9, "iconUrl": ")"
            + server.url("/icons/page.png") + R"("},
            {"friendId": "qztavrin", "position": 7, "title": "Tavrin", "gridButtonUrl": ")"
            + server.url("/btn/tavrin60.png") + R"("}
        ], "fbl": "http://social.example/like", "pnp": ")"
            + server.url("/push?src=grid") + "\"" + extra + "}";
    }
    void releaseFirst()
    {
        std::lock_guard lock(replyMutex);
        released = true;
        replyCv.notify_all();
    }
    std::vector<std::string> ids()
    {
        std::vector<std::string> out;
        if (auto items = grid->getGridItems())
            for (const auto& item : *items)
                out.push_back(item->appId());
        return out;
    }
    static std::string gridFile() { return platform::Files::readText(AppsGridNews::dataFilePath()).value_or("<none>"); }
    static size_t cachedImages()
    {
        size_t n = 0;
        if (fs::exists(AppsGridNews::imageCacheFilePath()))
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(AppsGridNews::imageCacheFilePath()))
                ++n;
        return n;
    }

    std::shared_ptr<AppsGridNews> grid;
    FakeRewards rewards;
    std::mutex replyMutex;
    std::condition_variable replyCv;
    std::string gridReply;
    std::string firstReply;
    std::string gridType = "application/json";
    std::string red, blue, green;
    int gridStatus = 200;
    std::atomic<int> gridCalls = 0;
    bool stallFirst = false;
    bool released = false;
    bool breakOff = false;
};

// The first fetch: a POST with the installed ids escaped and the standard query, Grid.json written as
// received, the entries in order (own entry first), the icons cached one file per address (two "icon57.png"
// give two files, a page that is no image none), the notification posted, and the first-run reward.
TEST_F(GridFetchTest, AFirstFetchWritesTheGridAndPrefetchesTheIcons)
{
    grid->startUpGridLoadSequence();
    EXPECT_TRUE(grid->gridUpdateInProgress());
    EXPECT_EQ(NetworkActivityIndicator::counter(), 1);
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_EQ(gridFile(), gridReply);
    EXPECT_EQ(ids(), (std::vector<std::string>{"qztavrin", "qzother", "qzthird", "qzbroken"}));
    EXPECT_EQ(grid->fbLikeLink(), "http://social.example/like");
    EXPECT_EQ(rewards.calls, (std::vector<std::string>{"daily", "given", "save", "bubbles"}));

    ASSERT_TRUE(waitForExchanges());
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
    EXPECT_EQ(cachedImages(), 3u); // two icons and the grid button
    auto red = AppsGridNews::getGridImage(server.url("/icons/a/icon57.png"));
    auto blue = AppsGridNews::getGridImage(server.url("/icons/b/icon57.png"));
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->pixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(blue->pixelAt(0, 0), 0x0000FFFFu);
    EXPECT_FALSE(AppsGridNews::getGridImage(server.url("/icons/page.png")));
    ASSERT_TRUE(grid->getGridItemButtonImage());

    // A cached file that no longer decodes is dropped and fetched again.
    std::string redPath = AppsGridNews::imageCachePathForURL(server.url("/icons/a/icon57.png"));
    std::ofstream(redPath) << "garbage";
    EXPECT_FALSE(AppsGridNews::getGridImage(server.url("/icons/a/icon57.png"),
        [](AsyncHttpRequest& reply) { AppsGridNews::iconLoadCallback(reply); }));
    EXPECT_FALSE(platform::Files::exists(redPath));
    ASSERT_TRUE(waitForExchanges());
    EXPECT_TRUE(AppsGridNews::getGridImage(server.url("/icons/a/icon57.png")));

    std::vector<Seen> posts;
    for (const Seen& s : requests())
        if (s.method == "POST")
            posts.push_back(s);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, kGridPath);
    EXPECT_EQ(posts[0].body, "ia=qzother,odd%26id%3D1");
    EXPECT_EQ(posts[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(posts[0].headers.find("Accept")->second, "application/json");
    std::set<std::string> keys;
    for (const auto& [key, value] : posts[0].params)
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"v", "model", "did", "os", "lc", "appname", "ut", "last_update"}));
    EXPECT_EQ(posts[0].params.find("appname")->second, "qztavrin");
    EXPECT_EQ(posts[0].params.find("last_update")->second, "0");
    EXPECT_EQ(posts[0].params.find("v")->second, "1.0");
}

// A cache younger than a day is not fetched again: the entries come from the file and the notification
// at once; a forced refresh is fetched; a stale cache is fetched once, and not again within a minute.
TEST_F(GridFetchTest, TheDueRule)
{
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    ASSERT_TRUE(waitForExchanges());

    auto second = std::make_shared<AppsGridNews>();
    second->startUpGridLoadSequence();
    EXPECT_EQ(gridLoaded, 2);
    EXPECT_EQ(requestsTo(kGridPath), 1u);
    EXPECT_EQ(second->getGridItems()->size(), 4u);

    second->setForceGridRefreshFlag(true);
    second->updateGridItemsIfNeeded();
    EXPECT_FALSE(second->forceGridRefreshFlag());
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 3; }));
    EXPECT_EQ(requestsTo(kGridPath), 2u);

    platform::Files::setModificationTime(AppsGridNews::dataFilePath(), platform::Clock::now() - 86400);
    second->updateGridItemsIfNeeded();
    EXPECT_FALSE(second->gridUpdateInProgress()); // exactly a day old is fresh, and the last check is recent
    platform::Files::setModificationTime(AppsGridNews::dataFilePath(), platform::Clock::now() - 86401);
    second->updateGridItemsIfNeeded();
    EXPECT_FALSE(second->gridUpdateInProgress()); // stale, but the last request is less than a minute old
    platform::RunLoop::main().runFor(60);
    platform::Files::setModificationTime(AppsGridNews::dataFilePath(), platform::Clock::now() - 86401);
    second->updateGridItemsIfNeeded();
    EXPECT_TRUE(second->gridUpdateInProgress());
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 4; }));
    EXPECT_EQ(requestsTo(kGridPath), 3u);
}

// A successful reply's pack overrides reach the shared pack catalogue.
TEST_F(GridFetchTest, ThePackOverridesReachTheCatalogue)
{
    auto packs = std::make_shared<TavPurchasePacks>();
    PurchasePacks::setSharedPurchasePacks(packs);
    EXPECT_FLOAT_EQ(packs->getPackWithId("tube1")->price(), PurchasePack::kPriceUnset);
    gridReply = gridJson(
        R"(, "iapuPacks": {"id": "tube1", "price": "1.99", "items": {"name": "tube1", "amount": "5"}})");
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    EXPECT_FLOAT_EQ(packs->getPackWithId("tube1")->price(), 1.99f);
}

// A 200 reply that is no JSON object (a portal's page) fails: Grid.json and the entries stay.
TEST_F(GridFetchTest, AnHtmlReplyKeepsTheCachedGrid)
{
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    std::string good = gridFile();
    {
        std::lock_guard lock(replyMutex);
        gridReply = "<html><body>Welcome to the hotel network</body></html>";
        gridType = "text/html";
    }
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 2; }));
    EXPECT_EQ(gridFile(), good);
    EXPECT_EQ(ids().size(), 4u);
    EXPECT_EQ(grid->fbLikeLink(), "http://social.example/like");
    EXPECT_FALSE(grid->gridUpdateInProgress());
}

// A refused connection and a time-out post the notification, clear the flag and leave the indicator at 0;
// on a first run the daily pack is credited once.
TEST_F(GridFetchTest, RefusedAndTimedOutRequests)
{
    LoopbackServer closed;
    ASSERT_GT(closed.start(), 0);
    std::string refused = closed.url("");
    closed.stop();
    setHost(refused);
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
    EXPECT_FALSE(platform::Files::exists(AppsGridNews::dataFilePath()));
    EXPECT_EQ(rewards.calls, (std::vector<std::string>{"daily", "given", "bubbles"}));

    setHost(server.url(""));
    stallFirst = true;
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(runUntil([&] { return gridCalls == 1; }));
    platform::RunLoop::main().runFor(29.9);
    EXPECT_EQ(gridLoaded, 1);
    EXPECT_TRUE(grid->gridUpdateInProgress());
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(gridLoaded, 2);
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
    EXPECT_EQ(rewards.calls.size(), 3u); // given once only
}

// A reply that breaks off after its headers is logged with the transport's reason (as is one that times out
// after them), not as a failed status.
TEST_F(GridFetchTest, AReplyThatBreaksOffIsLoggedWithItsReason)
{
    const std::string logPath = platform::Paths::logs() + "/tavrin.log";
    size_t before = platform::Files::readText(logPath).value_or("").size();
    breakOff = true;
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    EXPECT_EQ(gridFile(), "<none>");
    std::string log = platform::Files::readText(logPath).value_or("").substr(before);
    EXPECT_NE(log.find("AppsGridNews: the grid request failed: "), std::string::npos) << log;
    EXPECT_EQ(log.find("HTTP status 200"), std::string::npos) << log;
}

// Without a host nothing is sent: the failure path runs on the next turn of the loop (never inside the call
// that asked, which at launch comes before the status and the scene exist), with one log line and one
// notification.
TEST_F(GridFetchTest, NoHostNoRequest)
{
    setHost("");
    grid->startUpGridLoadSequence();
    EXPECT_EQ(gridLoaded, 0);
    EXPECT_TRUE(rewards.calls.empty());
    EXPECT_TRUE(grid->gridUpdateInProgress());
    platform::RunLoop::main().runPending();
    EXPECT_EQ(gridLoaded, 1);
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
    platform::RunLoop::main().runFor(1);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(rewards.calls, (std::vector<std::string>{"daily", "given", "bubbles"}));
    std::string log = platform::Files::readText(platform::Paths::logs() + "/tavrin.log").value_or("");
    EXPECT_NE(log.find("no content server is set"), std::string::npos);

    // With a cached grid, the observers of the notification already have its configuration.
    ASSERT_TRUE(platform::Files::writeAtomically(AppsGridNews::dataFilePath(), gridReply));
    platform::Files::setModificationTime(AppsGridNews::dataFilePath(), platform::Clock::now() - 2 * 86400);
    auto cached = std::make_shared<AppsGridNews>();
    bool pushAtNotification = false;
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, AppsGridNews::kGridHasBeenLoadedNotification,
        [&](const platform::Notification&) { pushAtNotification = cached->arePushNotificationsEnabled(); });
    cached->startUpGridLoadSequence();
    platform::RunLoop::main().runPending();
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_TRUE(pushAtNotification);
    EXPECT_EQ(gridFile(), gridReply);
    EXPECT_TRUE(requests().empty());

    struct Case {
        const char* host;
        std::optional<std::string> server;
    } cases[] = {
        {"content.example", "https://content.example"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"HTTPS://content.example", "HTTPS://content.example"},
        {"ftp://content.example", std::nullopt},
        {"content example", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const Case& c : cases) {
        setHost(c.host);
        EXPECT_EQ(AppsGridNews::contentServerURL(), c.server) << c.host;
    }
}

// A newer reply handled first makes an older one stale: it is dropped without a notification.
TEST_F(GridFetchTest, AStaleReplyIsDropped)
{
    stallFirst = true;
    firstReply = R"({"friendsList": [{"friendId": "qzold"}]})";
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridCalls == 1; }));
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    EXPECT_EQ(grid->gridRequestsCounter(), 2);
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    releaseFirst();
    ASSERT_TRUE(waitForExchanges());
    platform::RunLoop::main().runFor(1);
    EXPECT_EQ(gridLoaded, 1);
    EXPECT_EQ(gridFile(), gridReply);
    EXPECT_EQ(ids().size(), 4u);
}

// Usage time is reported with each request; a failure keeps it for the next one, and a success takes
// off exactly what it reported, so nothing is lost or counted twice.
TEST_F(GridFetchTest, UsageTimeAcrossAFailureAndASuccess)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    auto reportedUt = [&] {
        std::string ut;
        for (const Seen& s : requests())
            if (s.path == kGridPath)
                ut = s.params.find("ut")->second;
        return ut;
    };
    auto fetch = [&](int status) {
        {
            std::lock_guard lock(replyMutex);
            gridStatus = status;
        }
        int before = gridLoaded;
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
        ASSERT_TRUE(runUntil([&] { return gridLoaded == before + 1; }));
    };
    platform::RunLoop::main().runFor(120.9);
    fetch(503);
    EXPECT_EQ(reportedUt(), "120");
    EXPECT_EQ(defaults.integerForKey(AppsGridNews::kUsageTimePreviousKey), 120);
    EXPECT_EQ(defaults.integerForKey(AppsGridNews::kUsageTimeCurrentKey), 0);

    platform::RunLoop::main().runFor(50);
    grid->updateUsageTime(true); // the app goes to the background...
    platform::RunLoop::main().runFor(1000);
    grid->resetUsageTimeStartTime(); // ...and comes back
    platform::RunLoop::main().runFor(10);
    fetch(503);
    EXPECT_EQ(reportedUt(), "180");
    EXPECT_EQ(defaults.integerForKey(AppsGridNews::kUsageTimePreviousKey), 120);

    platform::RunLoop::main().runFor(5);
    fetch(200);
    EXPECT_EQ(reportedUt(), "185");
    EXPECT_EQ(defaults.integerForKey(AppsGridNews::kUsageTimePreviousKey), 0);
    EXPECT_EQ(defaults.integerForKey(AppsGridNews::kUsageTimeCurrentKey), 0);
    EXPECT_NEAR(grid->usageTimeCurrent(), 0.9, 1e-6); // the fraction not reported stays

    platform::RunLoop::main().runFor(30);
    fetch(200);
    EXPECT_EQ(reportedUt(), "30");

    // A new holder starts from what was saved.
    platform::RunLoop::main().runFor(7);
    grid->updateUsageTime(true);
    AppsGridNews reloaded;
    EXPECT_EQ(reloaded.getUserUsageTimeForUrl(), 7);
}

// A device token posts one registration to the configuration's address, and no second one within a day.
TEST_F(GridFetchTest, ADeviceTokenPostsOneRegistration)
{
    grid->registerForPushWithProvider({0x00, 0xAB});
    EXPECT_FALSE(grid->arePushNotificationsEnabled());
    EXPECT_EQ(grid->pushDeviceToken(), "00AB");

    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    ASSERT_TRUE(grid->arePushNotificationsEnabled());
    grid->registerForPushWithProvider({0x00, 0xAB});
    ASSERT_TRUE(waitForExchanges());
    ASSERT_EQ(requestsTo("/push"), 1u);
    for (const Seen& s : requests()) {
        if (s.path != "/push")
            continue;
        EXPECT_EQ(s.method, "GET");
        EXPECT_EQ(s.params.find("pt")->second, "00AB");
        EXPECT_EQ(s.params.find("src")->second, "grid");
        EXPECT_EQ(s.params.find("appname")->second, "qztavrin");
        for (const char* key : {"v", "model", "did", "os", "lc", "tz", "tzo"})
            EXPECT_EQ(s.params.count(key), 1u) << key;
    }
    double registered = platform::UserDefaults::standard().doubleForKey(AppsGridNews::kLastPushRegistrationKey);
    EXPECT_DOUBLE_EQ(registered, platform::Clock::now());

    platform::RunLoop::main().runFor(86400);
    grid->registerForPushWithProvider({0x01});
    platform::RunLoop::main().runFor(1);
    grid->registerForPushWithProvider({0x01});
    ASSERT_TRUE(waitForExchanges());
    EXPECT_EQ(requestsTo("/push"), 2u);
}

// A grid button that arrives tells the delegate a second later.
TEST_F(GridFetchTest, TheGridButtonsArrivalReachesTheDelegate)
{
    struct Delegate : AppsGridNewsDelegate {
        void gridIconIsAvailable() override { ++calls; }
        int calls = 0;
    } delegate;
    grid->setDelegate(&delegate);
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    ASSERT_TRUE(waitForExchanges());
    platform::RunLoop::main().runFor(0.9);
    EXPECT_EQ(delegate.calls, 0);
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(delegate.calls, 1);
    ASSERT_TRUE(grid->getGridItemButtonImage());
    grid->setDelegate(nullptr);
}

} // namespace
} // namespace promo
