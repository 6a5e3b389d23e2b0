// The content server of the gallery and the screen tests names its icons as the real one does, so that the
// screens show them at the size they would have in use: a "57" icon, which a retina phone asks for as "114".
#include "PromoFixture.h"

#include "Classes/Promo/AppsGridItem.h"
#include "Support/FakeContentServer.h"

namespace promo {
namespace {

class FakeServerIconsTest : public PromoFixture {
protected:
    void TearDown() override
    {
        grid.reset();
        PromoFixture::TearDown();
    }

    fakecontent::FakeContentServer content;
    std::shared_ptr<AppsGridNews> grid;
};

TEST_F(FakeServerIconsTest, IconsAre57PixelsAnd114OnARetinaPhone)
{
    ASSERT_TRUE(content.start());
    content.setConfig(fakecontent::FakeContentServer::Config::Grid);
    setHost(content.url(""));
    struct Case {
        const char* device;
        const char* token;
        int side;
    };
    for (const Case& c : {Case{"phone", "57", 57}, Case{"phone-retina", "114", 114}}) {
        SCOPED_TRACE(c.device);
        platform::Screen::configure(c.device);
        fs::remove_all(platform::Paths::documents());
        fs::create_directories(platform::Paths::documents());
        gridLoaded = 0;
        grid = std::make_shared<AppsGridNews>();
        grid->storeHooks().installedAppIds = [] { return std::vector<std::string>{}; };
        grid->startUpGridLoadSequence();
        ASSERT_TRUE(runUntil([&] { return gridLoaded == 1; }));
        ASSERT_TRUE(waitForExchanges());
        auto items = grid->getGridItems();
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 7u);
        for (const auto& item : *items) {
            ASSERT_TRUE(item->iconURL());
            const std::string& url = *item->iconURL();
            EXPECT_NE(url.substr(url.rfind('/')).find(c.token), std::string::npos) << url;
            std::shared_ptr<platform::Image> icon = AppsGridNews::getGridImage(url);
            ASSERT_TRUE(icon) << url;
            EXPECT_EQ(icon->pixelWidth(), c.side) << url;
            EXPECT_EQ(icon->pixelHeight(), c.side) << url;
        }
        grid.reset();
    }
}

} // namespace
} // namespace promo
