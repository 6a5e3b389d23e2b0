// The whole app: the about button opens the about screen with the icons the content server configured,
// and its close button takes it away again.
#include "AppRunFixture.h"

#include "Platform/UI/Image.h"
#include "Support/EventLog.h"
#include "Support/LoopbackServer.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class AboutAppTest : public AppRunFixture {
protected:
    AboutAppTest()
        : AppRunFixture("about-app-test")
    {
    }
};

// Pixels in the rectangle within `tolerance` of the colour on every channel.
int countNear(const platform::Image& image, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t p = image.pixelAt(x, y);
            int r = int(p >> 24 & 0xff), g = int(p >> 16 & 0xff), b = int(p >> 8 & 0xff);
            n += std::abs(r - int(rgb >> 16 & 0xff)) <= tolerance && std::abs(g - int(rgb >> 8 & 0xff)) <= tolerance
                && std::abs(b - int(rgb & 0xff)) <= tolerance;
        }
    return n;
}

TEST_F(AboutAppTest, TheAboutButtonOpensAndClosesTheAboutScreen)
{
    LoopbackServer server;
    server.http.set_keep_alive_max_count(1);
    server.http.Post(R"(/rest/.*)", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"aboutFBUrl": "https://www.facebook.com/profile.php?id=%@",
            "aboutTWUrl": "https://twitter.com/maker", "subscriptionEmail": "news@example.com"})",
            "application/json");
    });
    ASSERT_GT(server.start(), 0);

    // The tablet's about sheet of 540 x 620 is centred on the 768 x 1024 screen at (114, 202); on a phone the
    // screen covers the scene.
    struct Case {
        const char* device;
        int width;
        int facebookX, facebookY, iconSize; // the Facebook icon on the screen
        int headingX0, headingY0, headingX1, headingY1;
    };
    const Case cases[] = {
        {"tablet", 768, 124, 212, 50, 150, 262, 600, 330},
        {"phone", 320, 20, 20, 40, 20, 70, 200, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        fs::remove_all(home);
        fs::create_directories(home);
        std::ofstream(home / "settings.json") << R"({"contentServerHost": ")" << server.url("") << "\"}";
        fs::path open = dir / "open.png", closed = dir / "closed.png";
        // The about button opens the screen, its close button in the top right corner closes it.
        ScreenPlaces places(c.device, TAVRIN_RESOURCES);
        std::ofstream(dir / "script.txt") << "at 3 tap " << str(places.aboutButton()) << "\n"
                                          << "at 6 tap " << str(places.aboutClose()) << "\n"
                                          << "at 5 screenshot " << open.string() << "\n"
                                          << "at 8 screenshot " << closed.string() << "\n";
        ASSERT_EQ(run(quietDevices() + "--device " + c.device + " --script '" + (dir / "script.txt").string()
                      + "' --quit-after 9"),
            0);

        std::shared_ptr<platform::Image> shown = platform::Image::fromFile(open.string());
        std::shared_ptr<platform::Image> gone = platform::Image::fromFile(closed.string());
        ASSERT_TRUE(shown);
        ASSERT_TRUE(gone);
        ASSERT_EQ(shown->pixelWidth(), c.width);
        // The three icons in a row at the top left, the page's yellow heading below them.
        int x = c.facebookX, y = c.facebookY, size = c.iconSize, gap = c.width == 768 ? 15 : 10;
        int iconArea = size * size;
        EXPECT_GT(countNear(*shown, x, y, x + size, y + size, 0x3b5998, 24), iconArea / 2) << "Facebook";
        x += size + gap;
        EXPECT_GT(countNear(*shown, x, y, x + size, y + size, 0x2a9fd8, 24), iconArea / 2) << "Twitter";
        EXPECT_GT(countNear(*shown, c.headingX0, c.headingY0, c.headingX1, c.headingY1, 0xffd86b, 40), 100)
            << "heading";
        // Closed: the screen and its icons are gone.
        EXPECT_EQ(countNear(*gone, c.facebookX, y, c.facebookX + size, y + size, 0x3b5998, 24), 0);

        std::vector<LoggedEvent> events = readEventLog();
        EXPECT_NE(std::find(events.begin(), events.end(), LoggedEvent{0, "AboutScreen", {{"clicked", "close"}}}),
            events.end());
    }
}

} // namespace
