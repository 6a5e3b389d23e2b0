// The whole app with the content server: a settings file pointing at a loopback server brings the grid
// button with the server's image, which answers a tap; without a host the app starts quietly, with no request at all.
#include "AppRunFixture.h"

#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Files.h"
#include "Platform/UI/Image.h"
#include "Support/EventLog.h"
#include "Support/LoopbackServer.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class AppsGridAppTest : public AppRunFixture {
protected:
    AppsGridAppTest()
        : AppRunFixture("apps-grid-app-test")
    {
    }

    void writeSettings(const std::string& json)
    {
        fs::create_directories(home);
        std::ofstream(home / "settings.json") << json;
    }
    std::string log() const
    {
        return platform::Files::readText((home / "Library" / "Logs" / "tavrin.log").string()).value_or("");
    }
    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // Where a user's finger goes on the tablet.
    const ScreenPlaces places{"tablet", TAVRIN_RESOURCES};
};

// The tablet's grid button (648, 240, 120, 120) shows the image the configuration names, and the push
// token goes to the registration address it names.
TEST_F(AppsGridAppTest, TheGridButtonShowsTheServersImage)
{
    std::vector<uint8_t> magenta(120 * 120 * 4, 255);
    for (size_t p = 0; p < 120 * 120; ++p)
        magenta[p * 4 + 1] = 0;
    fs::path png = dir / "button.png";
    ASSERT_TRUE(platform::Image(120, 120, magenta).writePng(png.string()));
    std::string pngBytes = platform::Files::readText(png.string()).value_or("");

    LoopbackServer server;
    std::atomic<int> posts = 0;
    std::string buttonUrl, pushUrl; // known once the server has its port
    server.http.set_keep_alive_max_count(1);
    server.http.Post("/rest/chumly/v1/iPad/", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.set_content(R"({"friendsList": [{"friendId": "qztavrin", "position": 1, "title": "Tavrin",
            "gridButtonUrl": ")"
                + buttonUrl + R"("}], "pnp": ")" + pushUrl + R"("})",
            "application/json");
    });
    server.http.Get("/btn/button60.png",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(pngBytes, "image/png"); });
    std::atomic<int> registrations = 0;
    std::string token;
    std::mutex tokenMutex;
    server.http.Get("/push", [&](const httplib::Request& req, httplib::Response& res) {
        ++registrations;
        std::lock_guard lock(tokenMutex);
        token = req.get_param_value("pt");
        res.set_content("", "text/plain");
    });
    ASSERT_GT(server.start(), 0);
    buttonUrl = server.url("/btn/button60.png");
    pushUrl = server.url("/push");
    writeSettings(R"({"contentServerHost": ")" + server.url("") + R"("})");

    fs::path shot = dir / "shot.png";
    // A finger on the grid button once it shows, after the screenshot.
    std::ofstream(dir / "script.txt") << "at 4 screenshot " << shot.string() << "\n"
                                      << "at 4.5 tap " << str(places.gridButton()) << "\n";
    ASSERT_EQ(run(quietDevices() + "--push-token 00ab --quit-after 5 --script '" + (dir / "script.txt").string() + "'"),
        0);
    EXPECT_EQ(posts, 1);
    // The configuration enables push: the device token is registered once.
    EXPECT_EQ(registrations, 1);
    std::lock_guard lock(tokenMutex);
    EXPECT_EQ(token, "00AB");
    EXPECT_TRUE(fs::exists(home / "Documents" / "Grid.json"));
    std::shared_ptr<platform::Image> screen = platform::Image::fromFile(shot.string());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->pixelAt(708, 300), 0xFF00FFFFu);
    EXPECT_EQ(screen->pixelAt(660, 250), 0xFF00FFFFu);
    EXPECT_EQ(count(log(), "AlertView:"), 0u) << log();
    std::vector<std::string> events;
    for (const LoggedEvent& e : readEventLog())
        events.push_back(e.event);
    EXPECT_EQ(std::count(events.begin(), events.end(), "GridShow"), 1) << "the tap on the grid button";
}

// The configuration names the house ad first: its banner slides into the top of the tablet's screen, in the
// container at (20, 0, 728, 90).
TEST_F(AppsGridAppTest, TheConfiguredHouseAdShowsItsBanner)
{
    std::vector<uint8_t> green(728 * 90 * 4, 255);
    for (size_t p = 0; p < 728 * 90; ++p)
        green[p * 4] = green[p * 4 + 2] = 0;
    fs::path png = dir / "banner.png";
    ASSERT_TRUE(platform::Image(728, 90, green).writePng(png.string()));
    std::string pngBytes = platform::Files::readText(png.string()).value_or("");

    LoopbackServer server;
    std::string adUrl, bannerUrl; // known once the server has its port
    std::atomic<int> adRequests = 0;
    server.http.set_keep_alive_max_count(1);
    server.http.Post("/rest/chumly/v1/iPad/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"friendsList": [], "adProviderPriority": ["iad", "Vellmark:)" + adUrl + R"("]})",
            "application/json");
    });
    server.http.Get("/House/Ad", [&](const httplib::Request& req, httplib::Response& res) {
        adRequests += req.get_param_value("w") == "728" && req.get_param_value("h") == "90";
        res.set_content(R"({"ad": [{"imageURL": ")" + bannerUrl + R"(", "actionURL": "http://ads.example/go"}]})",
            "application/json");
    });
    server.http.Get("/banner.png",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(pngBytes, "image/png"); });
    ASSERT_GT(server.start(), 0);
    adUrl = server.url("/House/Ad");
    bannerUrl = server.url("/banner.png");
    writeSettings(R"({"contentServerHost": ")" + server.url("") + R"("})");

    fs::path shot = dir / "shot.png";
    ASSERT_EQ(run(quietDevices() + "--quit-after 3 --screenshot '" + shot.string() + "'"), 0);
    EXPECT_EQ(adRequests, 1);
    std::shared_ptr<platform::Image> screen = platform::Image::fromFile(shot.string());
    ASSERT_TRUE(screen);
    for (auto [x, y] : {std::pair{20, 0}, std::pair{400, 45}, std::pair{747, 89}})
        EXPECT_EQ(screen->pixelAt(x, y), 0x00FF00FFu) << x << "," << y;
    EXPECT_NE(screen->pixelAt(10, 45), 0x00FF00FFu);
    EXPECT_NE(screen->pixelAt(400, 91), 0x00FF00FFu);
}

// Without a host: one log line, no request, no cached grid, no dialog, no grid button.
TEST_F(AppsGridAppTest, WithoutAHostNothingIsSent)
{
    writeSettings("{}");
    fs::path shot = dir / "shot.png";
    ASSERT_EQ(run(quietDevices() + "--quit-after 4 --screenshot '" + shot.string() + "'"), 0);
    std::string text = log();
    EXPECT_EQ(count(text, "no content server is set"), 1u) << text;
    EXPECT_EQ(count(text, "AlertView:"), 0u) << text;
    EXPECT_EQ(count(text, "AsyncHttpRequest"), 0u) << text;
    EXPECT_FALSE(fs::exists(home / "Documents" / "Grid.json"));
    std::shared_ptr<platform::Image> screen = platform::Image::fromFile(shot.string());
    ASSERT_TRUE(screen);
    EXPECT_NE(screen->pixelAt(708, 300), 0xFF00FFFFu);
}

// A fresh home and no content server (the default): the grid request fails at launch, and its failure gives
// the first-run reward (the daily pack: one unit in each of two tubes) once; a second launch gives nothing.
TEST_F(AppsGridAppTest, AFreshHomeWithoutAHostGetsTheFirstRunRewardOnce)
{
    auto counts = [] {
        std::shared_ptr<TavStatus> status = TavStatus::loadStatus();
        return std::vector<int32_t>{status->tube1Count(), status->tube2Count(), status->tube3Count(),
            status->tube4Count()};
    };
    auto rewardsLogged = [] {
        auto events = readEventLog();
        return std::count(events.begin(), events.end(), LoggedEvent{0, "RewardStats", {{"reward", "returning_user"}}});
    };
    ASSERT_EQ(run(quietDevices() + "--quit-after 4"), 0);
    ASSERT_TRUE(fs::exists(home / "Documents" / "characterStatus.plist"));
    EXPECT_TRUE(TavStatus::loadStatus()->didGiveInitialReward());
    std::vector<int32_t> first = counts();
    EXPECT_EQ(std::count(first.begin(), first.end(), 1), 2) << "two tubes of one unit each";
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), 2);
    EXPECT_EQ(rewardsLogged(), 1);

    ASSERT_EQ(run(quietDevices() + "--quit-after 4"), 0);
    EXPECT_TRUE(TavStatus::loadStatus()->didGiveInitialReward());
    EXPECT_EQ(counts(), first);
    EXPECT_EQ(rewardsLogged(), 1);
    EXPECT_FALSE(fs::exists(home / "Documents" / "Grid.json"));
}

} // namespace

namespace {

namespace fs = std::filesystem;

// A PNG of one colour.
std::string solidPng(const fs::path& dir, const std::string& name, uint8_t r, uint8_t g, uint8_t b, int side)
{
    std::vector<uint8_t> rgba(size_t(side * side) * 4, 255);
    for (size_t p = 0; p < size_t(side * side); ++p) {
        rgba[p * 4] = r;
        rgba[p * 4 + 1] = g;
        rgba[p * 4 + 2] = b;
    }
    fs::path path = dir / name;
    platform::Image(side, side, rgba).writePng(path.string());
    return platform::Files::readText(path.string()).value_or("");
}

std::string writeScript(const fs::path& dir, const std::string& lines)
{
    fs::path path = dir / "script.txt";
    std::ofstream(path) << lines;
    return "--script '" + path.string() + "' ";
}

class PromoScreensAppTest : public AppsGridAppTest {
protected:
    void startServer()
    {
        server.http.set_keep_alive_max_count(1);
        ASSERT_GT(server.start(), 0);
        writeSettings(R"({"contentServerHost": ")" + server.url("") + R"("})");
    }
    uint32_t pixel(const fs::path& shot, int x, int y)
    {
        std::shared_ptr<platform::Image> image = platform::Image::fromFile(shot.string());
        return image ? image->pixelAt(x, y) : 0;
    }
    LoopbackServer server;
};

// With the configuration cached, the grid opens at launch; after its Close, a tap on the grid button opens
// it again, listing the apps in order with their icons (tablet: a 540 x 620 sheet at (114, 202), rows of
// three 180-point entries from y 76, icons in the middle of (0, 9, 180, 72)).
TEST_F(PromoScreensAppTest, TheGridButtonOpensTheGridWithTheAppsInOrder)
{
    std::string button = solidPng(dir, "button.png", 255, 0, 255, 120);
    std::map<std::string, std::string> icons = {{"red", solidPng(dir, "red.png", 255, 0, 0, 57)},
        {"green", solidPng(dir, "green.png", 0, 255, 0, 57)}, {"blue", solidPng(dir, "blue.png", 0, 0, 255, 57)}};
    std::string base; // known once the server has its port
    server.http.Post("/rest/chumly/v1/iPad/", [&](const httplib::Request&, httplib::Response& res) {
        auto app = [&](const std::string& id, int position, const std::string& colour) {
            return R"({"friendId": ")" + id + R"(", "position": )" + std::to_string(position) + R"(, "title": ")" + id
                + R"(", "iconUrl": ")" + base + "/icons/" + colour + R"(57.png", "storeUrl": "http://store.example/)"
                + id + "\"}";
        };
        res.set_content(R"({"friendsList": [)" + app("qzthird", 3, "blue") + ", " + app("qzother", 2, "green") + ", "
                + R"({"friendId": "qztavrin", "position": 1, "title": "Tavrin", "price": -1, "gridButtonUrl": ")" + base
                + R"(/btn/button60.png", "iconUrl": ")" + base + R"(/icons/red57.png"}]})",
            "application/json");
    });
    server.http.Get(R"(/icons/(\w+)57\.png)", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(icons.at(req.matches[1]), "image/png");
    });
    server.http.Get("/btn/button60.png",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(button, "image/png"); });
    startServer();
    base = server.url("");

    ASSERT_EQ(run(quietDevices() + "--quit-after 3"), 0);
    fs::path shot = dir / "grid.png";
    ASSERT_EQ(run(quietDevices()
                  + writeScript(dir,
                      "at 2 tap " + str(places.gridClose()) + "\nat 3 tap " + str(places.gridButton())
                          + "\nat 4.5 screenshot " + shot.string() + "\n")
                  + "--quit-after 5"),
        0);
    EXPECT_EQ(pixel(shot, 204, 323), 0xFF0000FFu);
    EXPECT_EQ(pixel(shot, 384, 323), 0x00FF00FFu);
    EXPECT_EQ(pixel(shot, 564, 323), 0x0000FFFFu);
    std::vector<std::string> names;
    for (const LoggedEvent& e : readEventLog())
        if (e.event.rfind("Grid", 0) == 0)
            names.push_back(e.event);
    EXPECT_EQ(names, (std::vector<std::string>{"GridClose", "GridShow"}));
    EXPECT_EQ(count(log(), "AlertView:"), 0u) << log();
}

// The first start ever fetches the news entry and its image but shows nothing; the second start shows the
// splash (tablet: the image at (49, 42) of the sheet at (114, 202)) without asking again, and its close
// control takes it away for good.
TEST_F(PromoScreensAppTest, ASecondStartShowsTheNewsSplash)
{
    std::string splash = solidPng(dir, "splash.png", 0, 0, 255, 194);
    std::atomic<int> newsAsked = 0;
    std::string base;
    server.http.Post("/rest/chumly/v1/iPad/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"friendsList": [{"friendId": "qztavrin", "position": 1, "title": "Tavrin"}]})",
            "application/json");
    });
    server.http.Get(R"(/rest/v1/news/ipad/character/(\w+)/)", [&](const httplib::Request&, httplib::Response& res) {
        ++newsAsked;
        res.set_content(R"({"timestamp": "1300000000", "appId": "qzother", "imageBigUrl": ")" + base
                + R"(/news/splash194.png", "title": "New from the maker", "description": "Try our other app.",
                "url": "http://store.example/other"})",
            "application/json");
    });
    server.http.Get("/news/splash194.png",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(splash, "image/png"); });
    startServer();
    base = server.url("");

    fs::path first = dir / "first.png";
    ASSERT_EQ(run(quietDevices() + "--quit-after 3 --screenshot '" + first.string() + "'"), 0);
    EXPECT_EQ(newsAsked, 1);
    auto waiting = [&] {
        size_t n = 0;
        for (const auto& file : fs::directory_iterator(home / "Documents"))
            n += file.path().filename().string().find(".newsSplash.plist") != std::string::npos;
        return n;
    };
    EXPECT_EQ(waiting(), 1u);
    EXPECT_NE(pixel(first, 260, 341), 0x0000FFFFu);

    fs::path second = dir / "second.png";
    ASSERT_EQ(run(quietDevices()
                  + writeScript(dir,
                      "at 2.5 screenshot " + second.string() + "\nat 3 tap " + str(places.newsClose()) + "\n")
                  + "--quit-after 4"),
        0);
    EXPECT_EQ(newsAsked, 1);
    EXPECT_EQ(pixel(second, 260, 341), 0x0000FFFFu);
    EXPECT_EQ(waiting(), 0u);
    std::vector<LoggedEvent> news;
    for (const LoggedEvent& e : readEventLog())
        if (e.event == "NewsScreen")
            news.push_back(e);
    EXPECT_EQ(news, (std::vector<LoggedEvent>{{0, "NewsScreen", {{"selected", "close qzother"}}}}));
    EXPECT_EQ(count(log(), "AlertView:"), 0u) << log();
}

} // namespace
