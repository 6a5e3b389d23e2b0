// The character scene's art against the controls the scene lays over it: what the dog does while he
// sleeps must stay clear of every button, on every screen.
#include "BundlePixels.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kSceneBundle = TAVRIN_RESOURCES;

struct SceneRoot {
    const char* name;
    const char* kind;
    int pixelsPerPoint;
};
const SceneRoot kSceneRoots[] = {{"AnimationsTavIpad", "tablet", 1}, {"AnimationsTav", "phone", 2}, {"AnimationsTavLow", "phone", 1}};

// The scene's fixed controls (record, about and grid buttons, and the ad banner at the top), then the
// buttons of its layout (telephone, drink, eat, burp, lab).
std::vector<PixelRect> controls(const SceneRoot& r)
{
    bool tablet = std::string(r.kind) == "tablet";
    std::vector<PixelRect> points = tablet
        ? std::vector<PixelRect>{{0, 100, 120, 120}, {140, 135, 50, 50}, {648, 240, 120, 120}, {10, 0, 748, 110}}
        : std::vector<PixelRect>{{0, 50, 60, 60}, {60, 60, 40, 40}, {260, 120, 60, 60}, {0, 0, 320, 50}};
    std::ifstream f(kSceneBundle / "Layout" / (std::string("layout-") + r.kind + ".json"));
    json layout = json::parse(f, nullptr, false);
    EXPECT_TRUE(layout.is_object());
    if (layout.is_object())
        for (const auto& [key, button] : layout["buttons"].items()) {
            std::vector<int> v = button["frame"];
            points.push_back({v[0], v[1], v[2], v[3]});
        }
    for (PixelRect& p : points)
        p = {p.x * r.pixelsPerPoint, p.y * r.pixelsPerPoint, p.w * r.pixelsPerPoint, p.h * r.pixelsPerPoint};
    return points;
}

TEST(SceneArt, SleepingZsStayClearOfTheSceneControls)
{
    // Snoring happens behind the newspaper: under every control, each frame shows just what the reading
    // pose shows there.
    for (const SceneRoot& r : kSceneRoots) {
        Pixels reading = decodePixels(kSceneBundle / r.name / "default" / "default_0001.jpg");
        ASSERT_FALSE(reading.empty());
        std::vector<PixelRect> rects = controls(r);
        fs::path folder = kSceneBundle / r.name / "snoring";
        int n = int(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
        ASSERT_GT(n, 10);
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "snoring_%04d.jpg", i);
            Pixels frame = decodePixels(folder / name);
            ASSERT_FALSE(frame.empty()) << name;
            for (const PixelRect& c : rects)
                EXPECT_LT(meanDifference(frame, reading, c), 0.5)
                    << r.name << " " << name << " under (" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ")";
        }
    }
}

} // namespace
