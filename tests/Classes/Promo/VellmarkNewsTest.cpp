// The news splash against a loopback content server: the three-day rule, what each kind of reply leaves in
// Documents, the start-up window, when a saved splash is shown, and the splash's controls.
#include "AppsGridScreenFixture.h"

#include "Classes/Engine/LocalizationLib.h"
#include "Classes/Promo/VellmarkNews.h"
#include "Classes/Promo/VellmarkNewsDelegate.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TextView.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <set>
#include <sys/stat.h>

namespace {

using promo::ScreenFixture;
namespace fs = std::filesystem;

struct NewsDelegate : VellmarkNewsDelegate {
    int ready = 0;
    int closed = 0;
    std::atomic<int> updates = 0;
    void VellmarkNewsNewSplashScreenReady() override { ++ready; }
    void VellmarkNewsDidClose() override { ++closed; }
    void VellmarkNewsUpdate(const platform::Value*) override { ++updates; }
};

std::string newsEntry(const std::string& timestamp, const std::string& imageUrl, const std::string& extra = "")
{
    return R"({"timestamp": )" + timestamp + R"(, "appId": "qzother", "imageBigUrl": ")" + imageUrl
        + R"(", "title": "New from the maker", "description": "Try our other app.", "url": "http://store.example/app?id=456")"
        + extra + "}";
}

class VellmarkNewsTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        splashPng = promo::pngBytes(0, 0, 255, 194);
        server.http.Get(R"(/rest/v1/news/(ipad|iphone)/character/(\w+)/)",
            [this](const httplib::Request& req, httplib::Response& res) {
                note(req);
                std::lock_guard lock(replyMutex);
                res.status = replyStatus;
                res.set_content(reply, "application/json");
            });
        server.http.Get(R"(/img/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            {
                std::unique_lock lock(replyMutex);
                imageWanted = true;
                gate.notify_all();
                gate.wait(lock, [this] { return !holdImage; });
            }
            if (req.matches[1] == "splash194.png")
                res.set_content(splashPng, "image/png");
            else if (req.matches[1] == "page.png")
                res.set_content("<html>sign in first</html>", "text/html");
            else
                res.status = 404;
        });
        startServer();
    }
    void TearDown() override
    {
        release();
        ScreenFixture::TearDown();
    }

    void serve(const std::string& body, int status = 200)
    {
        std::lock_guard lock(replyMutex);
        reply = body;
        replyStatus = status;
    }
    std::string image(const std::string& name) { return server.url("/img/" + name); }
    // A check from a fresh launch, run to its end.
    std::shared_ptr<VellmarkNews> launchAndCheck()
    {
        auto news = std::make_shared<VellmarkNews>();
        news->checkForNewsIfNeeded(&delegate);
        EXPECT_TRUE(waitForExchanges());
        return news;
    }
    size_t newsRequests()
    {
        size_t n = 0;
        for (const promo::Seen& s : requests())
            n += s.path.find("/rest/v1/news/") == 0;
        return n;
    }
    void release()
    {
        std::lock_guard lock(replyMutex);
        holdImage = false;
        gate.notify_all();
    }
    static std::optional<platform::Value> saved(const std::string& path) { return platform::PropertyList::read(path); }

    NewsDelegate delegate;
    std::string splashPng;
    std::mutex replyMutex;
    std::condition_variable gate;
    bool holdImage = false;
    bool imageWanted = false;
    std::string reply;
    int replyStatus = 200;
};

// The first launch ever fetches the entry in the user's language and keeps it with its image, but shows
// nothing; the next launch, within three days, asks nothing and shows it once, as a sheet on tablets;
// after the close the splash is gone for good.
TEST_F(VellmarkNewsTest, ANewEntryIsShownOnceFromTheNextLaunch)
{
    serve(newsEntry(R"("1300000000")", image("splash194.png"), R"(, "okButtonText": "Get it")"));
    std::shared_ptr<VellmarkNews> first = launchAndCheck();
    ASSERT_EQ(newsRequests(), 1u);
    promo::Seen ask = requests()[0];
    EXPECT_EQ(ask.path, "/rest/v1/news/ipad/character/" + LocalizationLib::getUserLanguageSetting() + "/");
    EXPECT_EQ(ask.headers.find("Accept")->second, "application/json");
    std::set<std::string> keys;
    for (const auto& [key, value] : ask.params)
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"appname", "last_update", "v", "model", "did", "os", "lc"}));
    EXPECT_EQ(ask.params.find("appname")->second, "Tavrin");
    EXPECT_EQ(ask.params.find("last_update")->second, "0");
    EXPECT_TRUE(fs::exists(VellmarkNews::dataSplashImagePath()));
    EXPECT_EQ(saved(VellmarkNews::dataFilePath())->find("title")->asString(), "New from the maker");
    EXPECT_EQ(saved(VellmarkNews::dataSplashFilePath())->find("timestamp")->asString(), "1300000000");
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(delegate.updates, 1);
    EXPECT_FALSE(first->hasPendingNewsToShow());

    runFor(3600);
    auto next = std::make_shared<VellmarkNews>();
    next->checkForNewsIfNeeded(&delegate);
    EXPECT_FALSE(next->isChecking());
    ASSERT_TRUE(next->hasPendingNewsToShow());
    next->showPendingNews(host);
    EXPECT_EQ(host->modalViewController(), nullptr); // the tablet's sheet comes a second later
    runFor(1.0);
    ASSERT_EQ(host->modalViewController(), next.get());
    EXPECT_EQ(next->lblTitle()->text(), "New from the maker");
    EXPECT_EQ(next->txtDescription()->text(), "Try our other app.");
    EXPECT_EQ(next->segGetIt()->titleForSegment(0), "Get it");
    EXPECT_EQ(next->segClose()->titleForSegment(0), "Close");
    ASSERT_TRUE(next->btnUrl()->imageForState(platform::ControlStateNormal));
    EXPECT_FALSE(next->btnUrl()->isHidden());

    tap(next->segClose());
    EXPECT_EQ(delegate.closed, 1);
    runFor(1);
    EXPECT_EQ(host->modalViewController(), nullptr);
    EXPECT_FALSE(fs::exists(VellmarkNews::dataSplashFilePath()));
    EXPECT_EQ(events(), (std::vector<LoggedEvent>{{0, "NewsScreen", {{"selected", "close qzother"}}}}));
    EXPECT_FALSE(std::make_shared<VellmarkNews>()->hasPendingNewsToShow());
    EXPECT_EQ(newsRequests(), 1u);
}

// The news file's age decides: three days and less wait, more asks again (with the file's time).
TEST_F(VellmarkNewsTest, TheCheckWaitsThreeDays)
{
    serve("");
    for (double age : {259199.5, 259200.5}) {
        platform::PropertyList::write(VellmarkNews::dataFilePath(), platform::Value::dictionary());
        platform::Files::setModificationTime(VellmarkNews::dataFilePath(), platform::Clock::now() - age);
        std::optional<double> mtime = platform::Files::modificationTime(VellmarkNews::dataFilePath());
        ASSERT_TRUE(mtime);
        size_t before = newsRequests();
        launchAndCheck();
        ASSERT_EQ(newsRequests() - before, age > 259200 ? 1u : 0u) << age;
        if (age > 259200) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%.0f", *mtime);
            EXPECT_EQ(requests().back().params.find("last_update")->second, expected);
        }
    }
}

// What each reply leaves in Documents, from a saved entry with timestamp 1000 (or none).
TEST_F(VellmarkNewsTest, EachReplyLeavesItsFiles)
{
    struct Case {
        const char* name;
        bool savedBefore;
        std::string reply;
        int status;
        // Afterwards: the news file's timestamp ("" for the text "{}", "-" for no file), whether it was just
        // touched, and whether a splash is waiting.
        std::string newsTimestamp;
        bool touched;
        bool splash;
    };
    std::vector<Case> cases = {
        {"an empty reply postpones", false, "", 200, "", true, false},
        {"a server error leaves all", true, "oops", 500, "1000", false, false},
        {"the same entry only refreshes", true, newsEntry("1000", image("splash194.png")), 200, "1000", true, false},
        {"text that is no JSON only refreshes", true, "<html>maintenance</html>", 200, "1000", true, false},
        {"JSON that is no entry leaves all", true, "[1, 2]", 200, "1000", false, false},
        {"an installed app's entry is kept, not shown", true,
            R"({"timestamp": 2000, "appId": "qzinstalled", "imageUrl": ")" + image("splash194.png") + "\"}", 200,
            "2000", true, false},
        {"a missing image is tried again next time", true, newsEntry("2000", image("gone.png")), 200, "1000", false,
            false},
        {"a page in place of the image too", true, newsEntry("2000", image("page.png")), 200, "1000", false, false},
        {"a newer entry waits as a splash", true, newsEntry("2000", image("splash194.png")), 200, "2000", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(platform::Paths::documents());
        fs::create_directories(platform::Paths::documents());
        double old = platform::Clock::now() - 4 * 86400;
        if (c.savedBefore) {
            platform::Value entry = platform::Value::dictionary();
            entry.set("timestamp", platform::Value(int64_t(1000)));
            platform::PropertyList::write(VellmarkNews::dataFilePath(), entry);
            platform::Files::setModificationTime(VellmarkNews::dataFilePath(), old);
        }
        serve(c.reply, c.status);
        launchAndCheck();
        std::optional<double> mtime = platform::Files::modificationTime(VellmarkNews::dataFilePath());
        if (c.newsTimestamp == "-") {
            EXPECT_FALSE(mtime);
        } else if (c.newsTimestamp.empty()) {
            EXPECT_EQ(platform::Files::readText(VellmarkNews::dataFilePath()), "{}");
        } else {
            std::optional<platform::Value> news = saved(VellmarkNews::dataFilePath());
            ASSERT_TRUE(news);
            EXPECT_EQ(VellmarkNews::getTimestampFromDict(*news), std::stoll(c.newsTimestamp));
        }
        if (mtime) {
            EXPECT_EQ(*mtime > old + 1, c.touched);
        }
        EXPECT_EQ(fs::exists(VellmarkNews::dataSplashFilePath()), c.splash);
        EXPECT_EQ(fs::exists(VellmarkNews::dataSplashImagePath()), c.splash);
    }
}

// A reply that is no JSON says why in the log, and with no news file there is no time to refresh.
TEST_F(VellmarkNewsTest, AReplyThatIsNoJsonIsLoggedWithItsParseError)
{
    const std::string logPath = platform::Paths::logs() + "/tavrin.log";
    size_t before = platform::Files::readText(logPath).value_or("").size();
    serve("<html>maintenance</html>");
    launchAndCheck();
    std::string log = platform::Files::readText(logPath).value_or("").substr(before);
    EXPECT_NE(log.find("VellmarkNews: the news reply is not JSON ("), std::string::npos) << log;
    EXPECT_NE(log.find("parse error at line 1, column 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not set the date"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(VellmarkNews::dataFilePath()));
}

// The news file written for an empty reply takes the place of whatever is there: a link is replaced, not
// followed, and a FIFO is neither waited on nor written into.
TEST_F(VellmarkNewsTest, AnEmptyReplyWritesOnlyTheNewsFile)
{
    const std::string victim = platform::Paths::documents() + "/users-own.txt";
    ASSERT_TRUE(platform::Files::writeAtomically(victim, std::string("the user's own")));
    serve("");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        fs::remove(VellmarkNews::dataFilePath());
        if (fifo)
            ASSERT_EQ(::mkfifo(VellmarkNews::dataFilePath().c_str(), 0600), 0);
        else
            fs::create_symlink(victim, VellmarkNews::dataFilePath());
        // Old enough for a check.
        platform::Files::setModificationTime(VellmarkNews::dataFilePath(), platform::Clock::now() - 4 * 86400);
        launchAndCheck();
        EXPECT_EQ(newsRequests(), fifo ? 2u : 1u);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(VellmarkNews::dataFilePath())));
        EXPECT_EQ(platform::Files::readText(VellmarkNews::dataFilePath()), "{}");
        EXPECT_EQ(platform::Files::readText(victim), "the user's own");
    }
}

// An entry without an image is shown without one; a null in it is left out of what is saved.
TEST_F(VellmarkNewsTest, AnEntryWithoutImageIsShownWithoutOne)
{
    platform::PropertyList::write(VellmarkNews::dataFilePath(), platform::Value::dictionary());
    platform::Files::setModificationTime(VellmarkNews::dataFilePath(), platform::Clock::now() - 4 * 86400);
    fs::create_directories(platform::Paths::documents());
    platform::Files::writeAtomically(VellmarkNews::dataSplashImagePath(), splashPng); // an older entry's
    serve(
        R"({"timestamp": 5, "appId": "qzother", "title": "Words only", "subtitle": null, "url": "http://store.example/x"})");
    std::shared_ptr<VellmarkNews> news = launchAndCheck();
    EXPECT_FALSE(fs::exists(VellmarkNews::dataSplashImagePath()));
    std::optional<platform::Value> entry = saved(VellmarkNews::dataSplashFilePath());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->find("title")->asString(), "Words only");
    EXPECT_FALSE(entry->contains("subtitle"));
    EXPECT_EQ(VellmarkNews::getTimestampFromDict(*saved(VellmarkNews::dataFilePath())), 5);

    // On a phone the splash lies over the scene at once; taps in its first half second are stray.
    platform::Screen::configure("phone");
    auto phoneNews = std::make_shared<VellmarkNews>();
    phoneNews->setDelegate(&delegate);
    ASSERT_TRUE(phoneNews->hasPendingNewsToShow());
    phoneNews->showPendingNews(host);
    news = phoneNews;
    EXPECT_EQ(news->view()->superview(), host->view().get());
    EXPECT_TRUE(news->btnUrl()->isHidden());
    EXPECT_EQ(news->segGetIt()->titleForSegment(0), "More info");
    runFor(0.4);
    tap(news->segGetIt());
    EXPECT_TRUE(opened.empty());
    runFor(0.2);
    // More info opens the entry's address and closes the splash, logging no close.
    tap(news->segGetIt());
    EXPECT_EQ(news->view()->superview(), nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://store.example/x"}));
    EXPECT_EQ(delegate.closed, 1);
    EXPECT_EQ(events(), (std::vector<LoggedEvent>{{0, "NewsScreen", {{"selected", "download qzother"}}}}));
}

// The scene is told of a fresh splash only within ten seconds of the check's start (thirty after a push
// launch); a later one waits for the next launch.
TEST_F(VellmarkNewsTest, AFreshSplashIsAnnouncedOnlyEarlyInTheRun)
{
    struct Case {
        bool waitLonger;
        double imageAfter;
        int announced;
    } cases[] = {{false, 9.9, 1}, {false, 12, 0}, {true, 29, 1}, {true, 31, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageAfter);
        fs::remove_all(platform::Paths::documents());
        fs::create_directories(platform::Paths::documents());
        serve(newsEntry("7", image("splash194.png")));
        {
            std::lock_guard lock(replyMutex);
            holdImage = true;
            imageWanted = false;
        }
        delegate.ready = 0;
        auto news = std::make_shared<VellmarkNews>();
        news->setWaitLongerAtStartup(c.waitLonger);
        news->checkForNewsIfNeeded(&delegate);
        {
            std::unique_lock lock(replyMutex);
            ASSERT_TRUE(gate.wait_for(lock, std::chrono::seconds(30), [this] { return imageWanted; }));
        }
        platform::Clock::advance(c.imageAfter);
        release();
        ASSERT_TRUE(waitForExchanges());
        EXPECT_EQ(delegate.ready, c.announced);
        EXPECT_TRUE(fs::exists(VellmarkNews::dataSplashFilePath()));
    }
}

// No splash after a push launch or a sign-on return, nor for an app installed since.
TEST_F(VellmarkNewsTest, APendingSplashWaitsForAPlainLaunch)
{
    platform::PropertyList::write(VellmarkNews::dataFilePath(), platform::Value::dictionary());
    auto appDelegate = std::make_unique<MimbletAppDelegate>(false);
    MimbletAppDelegate* launch = appDelegate.get();
    app->setDelegate(std::move(appDelegate));
    struct Case {
        const char* name;
        bool push, signOn;
        const char* appId;
        bool pending;
    } cases[] = {
        {"plain launch", false, false, "qzother", true},
        {"push launch", true, false, "qzother", false},
        {"sign-on return", false, true, "qzother", false},
        {"installed meanwhile", false, false, "qzinstalled", false},
        {"an id of one letter is never installed", false, false, "q", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch->setDidReceivePushNotification(c.push);
        launch->setIsSingleSignOnStart(c.signOn);
        platform::Value entry = platform::Value::dictionary();
        entry.set("appId", c.appId);
        platform::PropertyList::write(VellmarkNews::dataSplashFilePath(), entry);
        EXPECT_EQ(std::make_shared<VellmarkNews>()->hasPendingNewsToShow(), c.pending);
    }
}

// A PNG of one colour and any size.
std::string pngOfSize(int width, int height)
{
    fs::path path = fs::temp_directory_path() / ("news-png-" + std::to_string(::getpid()) + ".png");
    platform::Image(width, height, std::vector<uint8_t>(size_t(width) * height * 4, 200)).writePng(path.string());
    std::string bytes = platform::Files::readText(path.string()).value_or("");
    fs::remove(path);
    return bytes;
}

// The splash picture may be at most 2048 x 2048 pixels: a larger one is not kept when it arrives (nor its
// entry), and one kept before is deleted when the splash shows, which then shows without it.
TEST_F(VellmarkNewsTest, APictureOverItsPixelBudgetIsNeitherKeptNorShown)
{
    struct Case {
        int width, height;
        bool kept;
    };
    int64_t timestamp = 100;
    for (const Case& c : {Case{2048, 1, true}, Case{2049, 1, false}, Case{1, 2049, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        platform::PropertyList::write(VellmarkNews::dataFilePath(), platform::Value::dictionary());
        platform::Files::setModificationTime(VellmarkNews::dataFilePath(), platform::Clock::now() - 4 * 86400);
        fs::remove(VellmarkNews::dataSplashFilePath());
        fs::remove(VellmarkNews::dataSplashImagePath());
        splashPng = pngOfSize(c.width, c.height);
        serve(newsEntry(std::to_string(++timestamp), image("splash194.png")));
        launchAndCheck();
        EXPECT_EQ(fs::exists(VellmarkNews::dataSplashImagePath()), c.kept);
        EXPECT_EQ(fs::exists(VellmarkNews::dataSplashFilePath()), c.kept);
    }

    for (const Case& c : {Case{2048, 1, true}, Case{2049, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        platform::Value entry = platform::Value::dictionary();
        entry.set("appId", "qzother");
        entry.set("title", "Kept");
        platform::PropertyList::write(VellmarkNews::dataSplashFilePath(), entry);
        platform::Files::writeAtomically(VellmarkNews::dataSplashImagePath(), pngOfSize(c.width, c.height));
        auto news = std::make_shared<VellmarkNews>();
        ASSERT_TRUE(news->hasPendingNewsToShow());
        news->showPendingNews(host);
        EXPECT_EQ(news->btnUrl()->imageForState(platform::ControlStateNormal) != nullptr, c.kept);
        EXPECT_EQ(fs::exists(VellmarkNews::dataSplashImagePath()), c.kept);
        news->closeDialog(true);
        runFor(1);
    }
}

// Timestamps as the server writes them: numbers (a real cut towards zero) or numeric text, anything else 0.
TEST(VellmarkNewsTimestamp, NumbersAndNumericText)
{
    struct Case {
        const char* json;
        int64_t timestamp;
    } cases[] = {
        {R"({"timestamp": 1300000001})", 1300000001},
        {R"({"timestamp": "1300000000"})", 1300000000},
        {R"({"timestamp": " 42abc"})", 42},
        {R"({"timestamp": 12.9})", 12},
        {R"({"timestamp": -3.9})", -3},
        {R"({"timestamp": "99999999999999999999"})", INT64_MAX},
        {R"({"timestamp": -1e300})", INT64_MIN},
        {R"({"timestamp": "x"})", 0},
        {R"({"timestamp": null})", 0},
        {R"({})", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VellmarkNews::getTimestampFromDict(*platform::Json::parse(c.json)), c.timestamp) << c.json;
}

} // namespace
