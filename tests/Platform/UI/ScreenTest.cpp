// The screen of each device the app runs as, and a name of no device refused.
#include "Platform/UI/Screen.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

TEST(ScreenTest, EachDeviceHasItsScreen)
{
    const struct {
        const char* device;
        double width, height; // points
        double scale;
        UserInterfaceIdiom idiom;
        int pixelWidth, pixelHeight;
    } cases[] = {
        {"tablet", 768, 1024, 1, UserInterfaceIdiom::Pad, 768, 1024},
        {"phone", 320, 480, 1, UserInterfaceIdiom::Phone, 320, 480},
        {"phone-retina", 320, 480, 2, UserInterfaceIdiom::Phone, 640, 960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(Screen::configure(c.device));
        const Screen& screen = Screen::main();
        EXPECT_EQ(screen.kind().name, c.device);
        EXPECT_EQ(screen.size(), (Size{c.width, c.height}));
        EXPECT_EQ(screen.bounds(), (Rect{{0, 0}, {c.width, c.height}}));
        EXPECT_EQ(screen.scale(), c.scale);
        EXPECT_EQ(screen.idiom(), c.idiom);
        EXPECT_EQ(screen.isTablet(), c.idiom == UserInterfaceIdiom::Pad);
        EXPECT_EQ(screen.pixelWidth(), c.pixelWidth);
        EXPECT_EQ(screen.pixelHeight(), c.pixelHeight);
    }
}

// A name of no device answers false and leaves the screen as it was.
TEST(ScreenTest, AnUnknownDeviceKeepsTheScreen)
{
    ASSERT_TRUE(Screen::configure("phone-retina"));
    for (const std::string name : {"", "Tablet", "phone ", "retina", "phone-retina2", "desktop"}) {
        SCOPED_TRACE("'" + name + "'");
        EXPECT_FALSE(Screen::configure(name));
        EXPECT_EQ(Screen::main().size(), (Size{320, 480}));
        EXPECT_EQ(Screen::main().scale(), 2);
    }
}

} // namespace
