// The whole app with the content server: a settings file pointing at a loopback server brings the grid
// button with the server's image; without a host the app starts quietly, with no request at all.
#include "AppRunFixture.h"

#include "Platform/Foundation/Files.h"
#include "Platform/UI/Image.h"
#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class AppsGridAppTest : public AppRunFixture {
protected:
    AppsGridAppTest() : AppRunFixture("apps-grid-app-test") { }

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
            "gridButtonUrl": ")" + buttonUrl + R"("}], "pnp": ")" + pushUrl + R"("})",
            "application/json");
    });
    server.http.Get("/btn/button60.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(pngBytes, "image/png");
    });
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
    ASSERT_EQ(run(quietDevices() + "--push-token 00ab --quit-after 4 --screenshot '" + shot.string() + "'"), 0);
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

} // namespace
