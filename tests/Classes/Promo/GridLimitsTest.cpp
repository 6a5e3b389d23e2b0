#include "PromoFixture.h"

#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Classes/Store/OfferSource.h"

#include <atomic>
#include <iterator>

// What the grid takes from a server at most: a reply of 2 MiB, and pictures of 512 x 512 pixels.
namespace promo {
namespace {

const char* const kLimitsGridPath = "/rest/chumly/v1/iPad/";

class GridLimitsTest : public PromoFixture {
protected:
    void SetUp() override
    {
        PromoFixture::SetUp();
        server.http.Post(kLimitsGridPath, [this](const httplib::Request&, httplib::Response& res) {
            if (!endless) {
                res.set_content(R"({"friendsList": [{"friendId": "qzother", "position": 2, "title": "Other"}]})",
                    "application/json");
                return;
            }
            res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
                static const std::string chunk = "[" + std::string(64 * 1024 - 1, ' ');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server.http.Get(R"(/icons/(\d+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
            int side = std::stoi(req.matches[1]);
            res.set_content(pngBytes(0, 0, 255, side), "image/png");
        });
        startServer();
        grid = std::make_shared<AppsGridNews>();
        grid->storeHooks().installedAppIds = [] { return std::vector<std::string>{}; };
    }
    void TearDown() override
    {
        grid.reset();
        PromoFixture::TearDown();
    }
    static std::string logText()
    {
        std::ifstream in(platform::Paths::logs() + "/tavrin.log", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::shared_ptr<AppsGridNews> grid;
    std::atomic<bool> endless = false;
};

// A grid reply that streams without end is stopped at 2 MiB with a log line naming the limit; the grid kept
// from the last good reply stays, in memory and in Grid.json.
TEST_F(GridLimitsTest, AnEndlessReplyKeepsTheCachedGrid)
{
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
    std::string kept = platform::Files::readText(AppsGridNews::dataFilePath()).value_or("<none>");
    ASSERT_NE(kept.find("qzother"), std::string::npos);

    endless = true;
    size_t logged = logText().size();
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(runUntil([&] { return gridLoaded == 2; }));
    EXPECT_EQ(platform::Files::readText(AppsGridNews::dataFilePath()).value_or("<none>"), kept);
    ASSERT_TRUE(grid->getGridItems());
    ASSERT_EQ(grid->getGridItems()->size(), 1u);
    EXPECT_EQ(grid->getGridItems()->front()->appId(), "qzother");
    EXPECT_NE(logText().substr(logged).find("passed its limit of 2 MiB for a JSON or text reply"), std::string::npos);
}

// A grid picture is at most 512 x 512 pixels: a larger one is not cached when it arrives, and one already in
// "GridCache" is deleted when it is looked up (and asked for again).
TEST_F(GridLimitsTest, PicturesOverTheirPixelBudgetAreNeitherCachedNorKept)
{
    for (int side : {512, 513, 4096}) {
        std::string url = server.url("/icons/" + std::to_string(side) + ".png");
        bool stored = false, called = false;
        EXPECT_FALSE(AppsGridNews::getGridImage(url, [&](AsyncHttpRequest& reply) {
            called = true;
            stored = AppsGridNews::iconLoadCallback(reply);
        }));
        ASSERT_TRUE(runUntil([&] { return called; })) << side;
        EXPECT_EQ(stored, side <= 512) << side;
        EXPECT_EQ(platform::Files::exists(AppsGridNews::imageCachePathForURL(url)), side <= 512) << side;
        EXPECT_EQ(AppsGridNews::getGridImage(url) != nullptr, side <= 512) << side;
    }

    // Pictures cached before: the one within its budget is kept, the larger one deleted.
    for (int side : {512, 513}) {
        std::string url = server.url("/cached/" + std::to_string(side) + ".png");
        std::string path = AppsGridNews::imageCachePathForURL(url);
        ASSERT_TRUE(platform::Files::writeAtomically(path, pngBytes(255, 0, 0, side)));
        std::shared_ptr<platform::Image> image = AppsGridNews::getGridImage(url);
        EXPECT_EQ(image != nullptr, side <= 512) << side;
        EXPECT_EQ(platform::Files::exists(path), side <= 512) << side;
    }
}

} // namespace
} // namespace promo
