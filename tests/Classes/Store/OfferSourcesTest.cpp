// The two offer sources: install offers of the offer service credited at the next launch through a
// loopback service, the escaping of every value sent, the recommendations cache, and the offer wall's
// throttle, display ads and points through a scripted client.
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Classes/Store/AppCircleOffer.h"
#include "Classes/Store/AppCircleOffers.h"
#include "Classes/Store/TapJoyOffers.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Files.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

#include "OfferFixture.h"

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using platform::Clock;
using platform::RunLoop;

class Receiver : public AppCircleOfferDelegate {
public:
    void gotNewAppCircleOffer(const std::shared_ptr<AppCircleOffer>& offer) override { answers.push_back(offer); }
    std::vector<std::shared_ptr<AppCircleOffer>> answers;
};

std::string installsReply(const std::string& rewardType, const std::string& timestamp)
{
    return "{\"incentivizedInstall\": [{\"cookie\": [{\"@name\": \"rewardtype\", \"@value\": \"" + rewardType
        + "\"}, {\"@name\": \"amount\", \"@value\": \"1\"}, {\"@name\": \"timestamp\", \"@value\": \"" + timestamp
        + "\"}]}]}";
}

class OfferSourcesTest : public OfferFixture {
protected:
    void SetUp() override
    {
        OfferFixture::SetUp();
        server.http.Get(AppCircleOffers::kInstallsPath, [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::lock_guard lock(seenMutex);
            res.set_content(installsBody, "application/json");
        });
        server.http.Get(AppCircleOffers::kRecommendationsPath,
            [this](const httplib::Request& req, httplib::Response& res) {
                note(req);
                std::lock_guard lock(seenMutex);
                res.set_content(recommendationsBody, "application/json");
            });
        server.http.Get("/icon.png", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::lock_guard lock(seenMutex);
            if (iconBody.empty())
                res.status = 404;
            else
                res.set_content(iconBody, "image/png");
        });
        startService();
    }
    // A launch: the saved status is read, which asks the service about the opened offers.
    std::shared_ptr<TavStatus> launch()
    {
        auto status = TavStatus::loadStatus();
        EXPECT_TRUE(waitForExchanges());
        return status;
    }
    size_t requestsTo(const std::string& path)
    {
        size_t n = 0;
        for (const auto& r : requests())
            n += r.path == path;
        return n;
    }

    std::string installsBody = "{}";
    std::string recommendationsBody = "{}";
    std::string iconBody; // none: 404
};

// An install offer opened now and confirmed at a later launch credits the pack kept when it opened, once:
// whatever pack the reply names; a timestamp the app never kept credits nothing.
TEST_F(OfferSourcesTest, OpenedInstallIsCreditedOnceAtTheNextLaunch)
{
    struct Case {
        const char* name;
        const char* replyType; // what the service says was earned
        bool knownTimestamp;
        int32_t tube2; // units of the green tube after the launch
    };
    const Case cases[] = {
        {"the kept pack", "tube2", true, 12},
        {"another pack named", "com.mimblet.tavrinhd.inifinity", true, 12},
        {"an unknown timestamp", "tube2", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(TavStatus::statusFilePath());
        std::string timestamp;
        {
            auto status = std::make_shared<TavStatus>();
            auto offer = std::make_shared<AppCircleOffer>();
            offer->setReferralUrl("https://offers.example/go?id=7");
            AppCircleOffers::Cookies cookies = AppCircleOffers::getUserCookiesForOffer("tube2", 1);
            timestamp = cookies["timestamp"];
            opened.clear();
            status->appCircleOffers()->openOfferUrl(*offer, cookies);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].rfind("https://offers.example/go?id=7&", 0), 0u) << opened[0];
            EXPECT_NE(opened[0].find("c_timestamp=" + timestamp), std::string::npos);
            EXPECT_EQ(TavStatus::loadStatus()->appCircleInstallTimestampKeys(), std::set<std::string>{timestamp})
                << "kept on disk before the address opened";
        }
        Clock::advance(3600);
        installsBody = installsReply(c.replyType, c.knownTimestamp ? timestamp : "1.000");
        auto next = launch();
        EXPECT_EQ(next->tube2Count(), c.tube2);
        EXPECT_EQ(next->tube1Count() + next->tube3Count() + next->tube4Count(), 0);
        EXPECT_EQ(next->appCircleInstallTimestampKeys().empty(), c.knownTimestamp);
        // The same reply at the launch after credits nothing more.
        EXPECT_EQ(launch()->tube2Count(), c.tube2);
    }
    auto sent = requests();
    ASSERT_FALSE(sent.empty());
    const httplib::Request& ask = sent.front();
    EXPECT_EQ(ask.get_param_value("apiAccessCode"), "CODE0123456789ABCDEF");
    EXPECT_EQ(ask.get_param_value("apiKey"), "TABLETKEY0123456789A");
    EXPECT_EQ(ask.get_param_value("phoneIdPrefix"), "IPHONE");
    EXPECT_EQ(ask.get_param_value("UDID").size(), 40u);
}

// Opening an offer for a reward makes its cookies afresh: the address carries them, and their timestamp is
// kept with the reward type.
TEST_F(OfferSourcesTest, AnOfferOpensWithFreshCookiesForItsReward)
{
    Clock::useManual(345678901.25);
    EXPECT_EQ(AppCircleOffers::getUserCookiesStringForOffer("tube4", 1),
        "c_amount=1&c_rewardtype=tube4&c_timestamp=345678901.250");
    auto status = std::make_shared<TavStatus>();
    auto offer = std::make_shared<AppCircleOffer>();
    offer->setReferralUrl("https://offers.example/go?id=9");
    opened.clear();
    status->appCircleOffers()->openOfferUrl(*offer, "tube4", 2);
    EXPECT_EQ(opened,
        std::vector<std::string>{
            "https://offers.example/go?id=9&c_amount=2&c_rewardtype=tube4&c_timestamp=345678901.250"});
    EXPECT_EQ(status->appCircleOffers()->installs(), (AppCircleOffers::Installs{{"345678901.250", "tube4"}}));
}

// A timestamp kept for a day exactly is still asked about; a second longer, it is dropped unasked.
TEST_F(OfferSourcesTest, OpenedOffersExpireAfterADay)
{
    auto status = std::make_shared<TavStatus>();
    char fresh[32], stale[32];
    std::snprintf(fresh, sizeof fresh, "%.3f", kNow - 86400);
    std::snprintf(stale, sizeof stale, "%.3f", kNow - 86401);
    status->setAppCircleInstallTimestampKeys({fresh, stale});
    EXPECT_EQ(status->appCircleInstallTimestampKeys(), std::set<std::string>{fresh});
    status->saveNewStatusNow();
    launch();
    EXPECT_EQ(requestsTo(AppCircleOffers::kInstallsPath), 1u);

    Clock::advance(1);
    EXPECT_TRUE(launch()->appCircleInstallTimestampKeys().empty());
    EXPECT_EQ(requestsTo(AppCircleOffers::kInstallsPath), 1u) << "nothing left to ask about";
}

// Text from outside (the address the content server reports, the cookies) is escaped, so it can never add
// or replace a parameter; the cookies join an address without a query with "?".
TEST_F(OfferSourcesTest, ValuesAreEscaped)
{
    std::optional<std::string> url = AppCircleOffers::recommendationsURL("10.0.0.1&apiKey=EVIL#x");
    ASSERT_TRUE(url);
    auto request = AsyncHttpRequest::initWithStringURL(*url);
    auto source = std::make_shared<AppCircleOffers>();
    request->setCallback([source](AsyncHttpRequest& reply) { source->flurryOffersAPICallback(reply); });
    ASSERT_TRUE(request->sendRequest());
    waitForExchanges();
    auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].get_param_value("ipAddress"), "10.0.0.1&apiKey=EVIL#x");
    EXPECT_EQ(sent[0].get_param_value_count("apiKey"), 1u);
    EXPECT_EQ(sent[0].get_param_value("apiKey"), "TABLETKEY0123456789A");
    EXPECT_EQ(sent[0].get_param_value("platform"), "IPAD");

    struct Case {
        const char* address;
        AppCircleOffers::Cookies cookies;
        const char* opened;
    };
    const Case cases[] = {
        {"https://o.example/go?id=1", {{"rewardtype", "tube2"}, {"amount", "1"}, {"timestamp", "345678901.250"}},
            "https://o.example/go?id=1&c_amount=1&c_rewardtype=tube2&c_timestamp=345678901.250"},
        {"https://o.example/go", {{"rewardtype", "a b&c=d"}}, "https://o.example/go?c_rewardtype=a%20b%26c%3Dd"},
        {"https://o.example/go?", {{"k&x", "v"}}, "https://o.example/go?c_k%26x=v"},
        {"https://o.example/go#top", {{"amount", "1"}}, "https://o.example/go?c_amount=1#top"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppCircleOffers::offerAddressWithCookies(c.address, c.cookies), c.opened);
    EXPECT_FALSE(AppCircleOffers::createCookiesQueryStringFromDict(std::nullopt));

    Clock::useManual(345678901.25);
    AppCircleOffers::Cookies cookies = AppCircleOffers::getUserCookiesForOffer("tube2", 1);
    EXPECT_EQ(cookies,
        (AppCircleOffers::Cookies{{"rewardtype", "tube2"}, {"amount", "1"}, {"timestamp", "345678901.250"}}));
}

// A good reply fills the cache (a single object counts as a list of one; an empty list empties it), a bad
// one keeps it; whoever waits gets the next offer, or none.
TEST_F(OfferSourcesTest, RecommendationsReplies)
{
    auto source = std::make_shared<AppCircleOffers>();
    auto ask = [&](const std::string& body) {
        recommendationsBody = body;
        auto receiver = std::make_shared<Receiver>();
        source->setDelegate(receiver);
        auto request = AsyncHttpRequest::initWithStringURL(*AppCircleOffers::recommendationsURL("10.0.0.1"));
        request->setCallback([source](AsyncHttpRequest& reply) { source->flurryOffersAPICallback(reply); });
        EXPECT_TRUE(request->sendRequest());
        waitForExchanges();
        EXPECT_FALSE(source->delegate()) << "one offer, then the delegate is let go";
        return receiver->answers;
    };

    auto answers = ask("{\"recommendation\": [{\"@actionUrl\": \"https://o.example/1\", \"@appName\": \"Caf&eacute;\", "
                       "\"@appIconUrl\": \""
        + server.url("/icon.png")
        + "\", \"@description\": \"A game\"}, "
          "{\"@actionUrl\": \"https://o.example/2\", \"@appName\": \"Two\"}]}");
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(source->cachedOffers().size(), 2u);
    EXPECT_EQ(source->cachedTime(), Clock::now());
    EXPECT_FALSE(answers[0]->appIcon()) << "an icon that cannot be fetched leaves none";

    for (const char* broken : {"not json", "[1, 2]"}) {
        answers = ask(broken);
        ASSERT_EQ(answers.size(), 1u) << broken;
        EXPECT_FALSE(answers[0]) << broken;
        EXPECT_EQ(source->cachedOffers().size(), 2u) << broken;
    }

    answers = ask("{\"recommendation\": {\"@actionUrl\": \"https://o.example/3\", \"@appName\": \"Three\"}}");
    ASSERT_TRUE(answers.at(0));
    EXPECT_EQ(answers[0]->referralUrl(), "https://o.example/3");
    EXPECT_EQ(answers[0]->appName(), "Three");

    answers = ask("{\"recommendation\": []}");
    EXPECT_FALSE(answers.at(0));
    EXPECT_FALSE(source->hasAnOfferInCache());
}

// An offer's icon may be at most 512 x 512 pixels: a larger one is refused before it is decoded and the offer
// goes out without it.
TEST_F(OfferSourcesTest, AnIconOverItsPixelBudgetIsLeftOut)
{
    for (int side : {512, 513}) {
        fs::path path = fs::temp_directory_path() / ("offer-icon-" + std::to_string(::getpid()) + ".png");
        ASSERT_TRUE(
            platform::Image(side, side, std::vector<uint8_t>(size_t(side) * side * 4, 77)).writePng(path.string()));
        {
            std::lock_guard lock(seenMutex);
            iconBody = platform::Files::readText(path.string()).value_or("");
            recommendationsBody
                = "{\"recommendation\": [{\"@actionUrl\": \"https://o.example/1\", \"@appName\": \"One\", "
                  "\"@appIconUrl\": \""
                + server.url("/icon.png") + "\"}]}";
        }
        fs::remove(path);
        auto source = std::make_shared<AppCircleOffers>();
        auto receiver = std::make_shared<Receiver>();
        source->setDelegate(receiver);
        auto request = AsyncHttpRequest::initWithStringURL(*AppCircleOffers::recommendationsURL("10.0.0.1"));
        request->setCallback([source](AsyncHttpRequest& reply) { source->flurryOffersAPICallback(reply); });
        ASSERT_TRUE(request->sendRequest());
        // The icon's fetch starts from the reply's handler: the offer is answered once it has come back.
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !receiver->answers.empty(); }, 120)) << side;
        waitForExchanges();
        ASSERT_EQ(receiver->answers.size(), 1u) << side;
        ASSERT_TRUE(receiver->answers[0]) << side;
        EXPECT_EQ(receiver->answers[0]->appIcon() != nullptr, side <= 512) << side;
    }
}

// With the service off (the configuration never turns it on), a refresh sends nothing, and whoever waits
// for an offer is answered at once with none instead of waiting for ever.
TEST_F(OfferSourcesTest, AWaitThatCannotBeSentEndsAtOnce)
{
    auto source = std::make_shared<AppCircleOffers>();
    auto receiver = std::make_shared<Receiver>();
    source->setDelegate(receiver);
    source->getNewFluryOffer();
    ASSERT_EQ(receiver->answers.size(), 1u);
    EXPECT_FALSE(receiver->answers[0]);
    source->getNewFluryOffer();
    EXPECT_EQ(receiver->answers.size(), 1u) << "nobody waits any more";
    waitForExchanges();
    EXPECT_TRUE(requests().empty());
}

// The offer wall: queries at most every 2 s, a featured app it already showed leads to a display ad, and
// one opened offer credits one pack however many points arrive.
TEST_F(OfferSourcesTest, OfferWall)
{
    auto status = std::make_shared<TavStatus>();
    TapJoyOffers& wallSource = *status->tapJoyOffers();
    int failed = 0;
    std::vector<std::shared_ptr<AppCircleOffer>> loaded;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, TapJoyOffers::kLoadFailedNotification, [&](const platform::Notification&) { ++failed; });
    center.addObserver(this, TapJoyOffers::kLoadSuccessNotification, [&](const platform::Notification& note) {
        loaded.push_back(*note.objectAs<std::shared_ptr<AppCircleOffer>>());
    });

    wallSource.getNewTapJoyOffer();
    Clock::advance(1.9);
    wallSource.getNewTapJoyOffer();
    EXPECT_EQ(wall->count("featuredApp"), 1u);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(wall->count("displayCount -1"), 1u);

    FakeOfferWallClient::answerFeaturedApp(platform::OfferWallFeaturedApp{"", "Puzzle", "https://wall.example/p"});
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->appName(), "Puzzle");
    EXPECT_TRUE(loaded[0]->isTapJoyOffer());
    EXPECT_TRUE(wallSource.hasAnOfferInCache());

    Clock::advance(2.0);
    wallSource.getNewTapJoyOffer();
    FakeOfferWallClient::answerFeaturedApp(platform::OfferWallFeaturedApp{"", "Puzzle", "https://wall.example/p"});
    EXPECT_EQ(wall->count("displayAd"), 1u) << "the same app again: a display ad instead";
    ASSERT_TRUE(wall->adDelegate);
    EXPECT_EQ(wall->adDelegate->adContentSize(), "320x50");
    auto ad = std::make_shared<platform::View>(platform::Rect(0, 0, 300, 40));
    wall->adDelegate->didReceiveAd(ad, "https://wall.example/ad");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]->getTapJoyAd(), ad);
    EXPECT_EQ(ad->frame(), platform::Rect(0, 0, 320, 50));
    wall->adDelegate->didFailWithMessage("no fill");
    EXPECT_EQ(failed, 2);

    // Points: nothing is spent without a pending reward or without points; one reward per opened offer.
    FakeOfferWallClient::answerPoints(5);
    wallSource.openOfferUrl(*loaded[0], AppCircleOffers::getUserCookiesForOffer("tube3", 1));
    EXPECT_EQ(opened, std::vector<std::string>{"https://wall.example/p"});
    EXPECT_EQ(TavStatus::loadStatus()->tapJoyLastPendingReward(), std::optional<std::string>("tube3"))
        << "saved before the address opened";
    FakeOfferWallClient::answerPoints(0);
    EXPECT_EQ(wall->count("spend 5"), 0u);
    FakeOfferWallClient::answerPoints(5);
    EXPECT_EQ(wall->count("spend 5"), 1u);
    FakeOfferWallClient::answerPointsSpent();
    FakeOfferWallClient::answerPointsSpent();
    EXPECT_EQ(status->tube3Count(), 12);
    EXPECT_FALSE(status->tapJoyLastPendingReward());
    center.removeObserver(this);
}

} // namespace
