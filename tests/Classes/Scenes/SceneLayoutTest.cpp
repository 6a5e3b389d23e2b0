/*
 * Tests SceneLayout loading. The first test loads the bundle's layouts for the tablet and phone
 * device kinds. It checks that each listed zone is present, non-empty and inside the screen, and
 * that each listed button has an image. The second writes JSON files by hand to show which
 * malformed entries are dropped and kept. It also checks that unparsable, non-object or missing
 * files give an empty layout.
 */
#include "Classes/Scenes/SceneLayout.h"

#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The bundle's layouts give the scene its zones and buttons, for each device kind.
TEST(SceneLayout, TheBundlesLayoutsPerDeviceKind)
{
    // TAVRIN_RESOURCES is a macro holding the resources folder path.
    platform::Paths::setResources(TAVRIN_RESOURCES);
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        // The device kind is set before load, so the layout matched to that kind is read.
        ASSERT_TRUE(platform::Screen::configure(device));
        SceneLayout layout = SceneLayout::load();
        platform::Rect screen = platform::Screen::main().bounds();
        for (const char* zone : {"head", "stomach", "leftArm", "rightArm", "leftLeg", "rightLeg", "newsPaper",
                 "readingMode", "telephoneImage", "picture", "pictureRect"}) {
            std::optional<platform::Rect> rect = layout.zone(zone);
            ASSERT_TRUE(rect) << zone;
            EXPECT_FALSE(rect->isEmpty()) << zone;
            // A rect inside the screen equals its own intersection with it; any overhang would
            // shrink the intersection.
            EXPECT_EQ(rect->intersection(screen), *rect) << zone;
        }
        for (const char* button : {"telephone", "drink", "eat", "burp", "lab"}) {
            std::optional<SceneLayout::Button> entry = layout.button(button);
            ASSERT_TRUE(entry) << button;
            EXPECT_FALSE(entry->image.empty()) << button;
        }
        // A zone not in the layout gives an empty optional.
        EXPECT_FALSE(layout.zone("tail"));
    }
}

// A broken layout leaves out what it cannot read; an unreadable one is empty.
TEST(SceneLayout, BrokenLayouts)
{
    // The process id keeps this folder apart from other test processes.
    fs::path dir = fs::temp_directory_path() / ("scene-layout-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto write = [&](const char* name, const char* text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    // Expected: head parses; stomach with three numbers, leftArm with a string and rightArm with
    // width -1 are dropped. eat is kept, lab without a frame dropped, burp without an image kept
    // with an empty one, and badge without a frame dropped.
    SceneLayout partial = SceneLayout::fromFile(write("partial.json",
        R"({"zones": {"head": [1, 2, 3, 4], "stomach": [1, 2, 3], "leftArm": [1, "x", 3, 4], "rightArm": [0, 0, -1, 5]},
            "buttons": {"eat": {"frame": [5, 6, 7, 8], "image": "btnEat-60.png"}, "lab": {"image": "btnLab-60.png"},
                        "burp": {"frame": [1, 1, 2, 2]}, "form/shareButton": {"frame": [1, 1, 9, 4], "title": "Share"}},
            "images": {"logo": {"frame": [0, 0, 8, 8], "image": "logo.png"}, "badge": {"image": "badge.png"}},
            "screen": [540, 620]})"));
    EXPECT_EQ(partial.zone("head"), platform::Rect(1, 2, 3, 4));
    EXPECT_FALSE(partial.zone("stomach"));
    EXPECT_FALSE(partial.zone("leftArm"));
    EXPECT_FALSE(partial.zone("rightArm"));
    ASSERT_TRUE(partial.button("eat"));
    EXPECT_EQ(partial.button("eat")->frame, platform::Rect(5, 6, 7, 8));
    EXPECT_EQ(partial.button("eat")->image, "btnEat-60.png");
    EXPECT_FALSE(partial.button("lab"));
    ASSERT_TRUE(partial.button("burp"));
    EXPECT_EQ(partial.button("burp")->image, "");
    ASSERT_TRUE(partial.button("form/shareButton"));
    EXPECT_EQ(partial.button("form/shareButton")->title, "Share");
    ASSERT_TRUE(partial.image("logo"));
    EXPECT_EQ(partial.image("logo")->image, "logo.png");
    EXPECT_FALSE(partial.image("badge"));
    EXPECT_EQ(partial.screenSize(), (platform::Size{540, 620}));
    // A screen array with one number gives no screen size.
    EXPECT_FALSE(SceneLayout::fromFile(write("odd-screen.json", R"({"zones": {}, "screen": [540]})")).screenSize());

    // Unparsable text, a top-level array and a missing file each yield an empty layout rather than
    // an error.
    EXPECT_TRUE(SceneLayout::fromFile(write("garbage.json", "{ not json")).isEmpty());
    EXPECT_TRUE(SceneLayout::fromFile(write("list.json", "[1, 2]")).isEmpty());
    EXPECT_TRUE(SceneLayout::fromFile((dir / "missing.json").string()).isEmpty());
    fs::remove_all(dir);
}

} // namespace
