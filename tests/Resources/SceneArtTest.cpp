// The character scene's art against the controls the scene lays over it: what the dog does while he
// sleeps must stay clear of every button, on every screen.
#include "BundlePixels.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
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
const SceneRoot kSceneRoots[] = {{"AnimationsTavIpad", "tablet", 1}, {"AnimationsTav", "phone", 2},
    {"AnimationsTavLow", "phone", 1}};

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

// A folder's frames, in order.
std::vector<fs::path> framesOf(const fs::path& folder)
{
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jpg")
            frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

// Whether two pixels differ by more than `threshold` in a colour channel.
bool differs(const Pixels& a, const Pixels& b, int ax, int ay, int bx, int by, int threshold)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.at(ax, ay)[c]) - int(b.at(bx, by)[c])) > threshold)
            return true;
    return false;
}
bool differs(const Pixels& a, const Pixels& b, int x, int y, int threshold)
{
    return differs(a, b, x, y, x, y, threshold);
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long count = 0;
    void add(int x, int y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
        ++count;
    }
};

// The picture on the wall at rest, with its string, in pixels: what the swing's frame at rest shows above the
// dog's head that is not the wall (whose stripes run down from the top row unchanged) and that one of its two
// farthest swings does not show (what stays, the nail and the dog, is not the picture).
Box restingPicture(const SceneRoot& r)
{
    std::vector<fs::path> swing = framesOf(kSceneBundle / r.name / "picture_swing");
    Box box;
    EXPECT_EQ(swing.size(), 25u);
    if (swing.size() != 25)
        return box;
    Pixels rest = decodePixels(swing[12]), left = decodePixels(swing.front()), right = decodePixels(swing.back());
    bool tablet = std::string(r.kind) == "tablet";
    // Above the head and right of it: (350, 0)-(768, 265) on a tablet, (150, 0)-(320, 118) on a phone.
    int x0 = (tablet ? 350 : 150) * r.pixelsPerPoint, y1 = (tablet ? 265 : 118) * r.pixelsPerPoint;
    for (int y = 0; y < y1; ++y)
        for (int x = x0; x < rest.width; ++x)
            if (differs(rest, rest, x, 0, x, y, 40)
                && (differs(rest, left, x, y, 40) || differs(rest, right, x, y, 40)))
                box.add(x, y);
    return box;
}

TEST(SceneArt, ThePictureHangsBelowTheBannerInsideItsTapRectangle)
{
    // The ad banner takes the top of the screen: 110 points on a tablet, 50 on a phone. The picture's fixed
    // tap rectangle is (469, 77, 158, 184) on a tablet and (205, 26, 76, 89) on a phone.
    for (const SceneRoot& r : kSceneRoots) {
        SCOPED_TRACE(r.name);
        bool tablet = std::string(r.kind) == "tablet";
        int ppp = r.pixelsPerPoint;
        Box picture = restingPicture(r);
        EXPECT_GT(picture.count, long(1500 * ppp * ppp) * (tablet ? 4 : 1));
        EXPECT_GE(picture.y0, (tablet ? 110 : 50) * ppp);
        PixelRect tap = tablet ? PixelRect{469, 77, 158, 184} : PixelRect{205, 26, 76, 89};
        EXPECT_GE(picture.x0, tap.x * ppp);
        EXPECT_GE(picture.y0, tap.y * ppp);
        EXPECT_LE(picture.x1, (tap.x + tap.w) * ppp);
        EXPECT_LE(picture.y1, (tap.y + tap.h) * ppp);
    }
}

TEST(SceneArt, TheSwingingPictureStaysOnTheScreen)
{
    // At every angle the picture keeps clear of the screen's side edges (the last 2 points): there the
    // frames show what the picture at rest shows.
    for (const SceneRoot& r : kSceneRoots)
        for (const char* folder : {"picture_swing", "picture_swing_newspaper"}) {
            SCOPED_TRACE(std::string(r.name) + " " + folder);
            std::vector<fs::path> frames = framesOf(kSceneBundle / r.name / folder);
            ASSERT_EQ(frames.size(), 25u);
            Pixels rest = decodePixels(frames[12]);
            int edge = 2 * r.pixelsPerPoint, bottom = rest.height / 2;
            for (const fs::path& file : frames) {
                Pixels frame = decodeTopRows(file, bottom);
                ASSERT_EQ(frame.height, bottom) << file.filename();
                int changed = 0;
                for (int y = 0; y < bottom; ++y)
                    for (int x = 0; x < rest.width; x = x + 1 == edge ? rest.width - edge : x + 1)
                        changed += differs(frame, rest, x, y, 40) ? 1 : 0;
                EXPECT_EQ(changed, 0) << file.filename();
            }
        }
}

// The top of the nail the picture hangs from, in pixel rows: at rest, the highest dark pixel on the light wall
// above the dog's head; -1 when there is none.
int nailTop(const Pixels& frame, const SceneRoot& r)
{
    bool tablet = std::string(r.kind) == "tablet";
    int x0 = (tablet ? 350 : 150) * r.pixelsPerPoint, y1 = (tablet ? 265 : 118) * r.pixelsPerPoint;
    for (int y = 0; y < y1; ++y)
        for (int x = x0; x < frame.width; ++x) {
            const uint8_t* p = frame.at(x, y);
            if (std::max({p[0], p[1], p[2]}) < 150)
                return y;
        }
    return -1;
}

TEST(SceneArt, TheSwingingPictureHangsBelowItsNail)
{
    // The picture swings about its nail on a string: at no angle does any of it rise above the nail. Above the
    // nail's head (2 points clear of it) every frame shows what the picture at rest shows.
    for (const SceneRoot& r : kSceneRoots)
        for (const char* folder : {"picture_swing", "picture_swing_newspaper"}) {
            SCOPED_TRACE(std::string(r.name) + " " + folder);
            std::vector<fs::path> frames = framesOf(kSceneBundle / r.name / folder);
            ASSERT_EQ(frames.size(), 25u);
            Pixels rest = decodePixels(frames[12]);
            int nail = nailTop(rest, r);
            ASSERT_GT(nail, 0);
            int above = nail - 2 * r.pixelsPerPoint;
            for (const fs::path& file : frames) {
                Pixels frame = decodeTopRows(file, above);
                ASSERT_EQ(frame.height, above) << file.filename();
                int changed = 0, highest = above;
                for (int y = 0; y < above; ++y)
                    for (int x = 0; x < rest.width; ++x)
                        if (differs(frame, rest, x, y, 40)) {
                            ++changed;
                            highest = std::min(highest, y);
                        }
                EXPECT_EQ(changed, 0) << file.filename() << ": up to " << (nail - highest) / r.pixelsPerPoint
                                      << " points above the nail's head at row " << nail;
            }
        }
}

TEST(SceneArt, NothingTheDogDoesReachesThePicture)
{
    // The picture at rest and 4 points beside and above it look the same in every frame of every animation of
    // the room but the picture's own: no sign the dog shows ("!", stars, "BURP!", Z's) goes over its frame or
    // beside it. (The head, tossed in a slap, may come up close under it.)
    for (const SceneRoot& r : kSceneRoots) {
        SCOPED_TRACE(r.name);
        Box picture = restingPicture(r);
        ASSERT_GT(picture.count, 0);
        int margin = 4 * r.pixelsPerPoint;
        Pixels rest = decodePixels(kSceneBundle / r.name / "default" / "default_0000.jpg");
        ASSERT_FALSE(rest.empty());
        int x0 = std::max(0, picture.x0 - margin), y0 = std::max(0, picture.y0 - margin);
        int x1 = std::min(rest.width, picture.x1 + margin), y1 = picture.y1;
        for (const auto& entry : fs::directory_iterator(kSceneBundle / r.name)) {
            std::string folder = entry.path().filename().string();
            if (!entry.is_directory() || folder.rfind("lab_", 0) == 0 || folder.rfind("picture_", 0) == 0)
                continue;
            for (const fs::path& file : framesOf(entry.path())) {
                Pixels frame = decodeTopRows(file, y1);
                ASSERT_EQ(frame.height, y1) << folder << "/" << file.filename().string();
                int changed = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        changed += differs(frame, rest, x, y, 80) ? 1 : 0;
                EXPECT_EQ(changed, 0) << folder << "/" << file.filename().string();
            }
        }
    }
}

TEST(SceneArt, TheNewspapersPrintStaysOnThePaper)
{
    // The print of the open newspaper (its lines in a neutral grey) lies on the sheet: below each line the paper
    // shows, in every frame where the dog reads, the drooping paper of his snoring included. Print past the
    // sheet's foot would lie on his fur.
    for (const SceneRoot& r : kSceneRoots) {
        SCOPED_TRACE(r.name);
        // How far below a pixel of print the paper shows at the most: under the headline's rule (17 points on a
        // tablet, 8 on a phone).
        int reach = (std::string(r.kind) == "tablet" ? 17 : 8) * r.pixelsPerPoint;
        for (const auto& entry : fs::directory_iterator(kSceneBundle / r.name)) {
            std::string folder = entry.path().filename().string();
            bool reading = folder == "default" || folder == "snoring" || folder == "pst" || folder == "yadayada"
                || folder.find("newspaper") != std::string::npos;
            if (!entry.is_directory() || !reading)
                continue;
            for (const fs::path& file : framesOf(entry.path())) {
                Pixels frame = decodeTopRows(file, (std::string(r.kind) == "tablet" ? 768 : 360) * r.pixelsPerPoint);
                ASSERT_FALSE(frame.empty()) << file;
                // Runs of 12 points along a row of print without paper below (a line of print is 16 points long or
                // more on a phone; the edges of letters and outlines make only shorter runs).
                int loose = 0, firstX = -1, firstY = -1, longest = 12 * r.pixelsPerPoint;
                // Where the paper is held: below the dog's eyes, which peek over it (396 points down on a tablet,
                // 180 on a phone), down to the seat (the frame's top three quarters), across the middle half of the
                // screen.
                int top = (std::string(r.kind) == "tablet" ? 396 : 180) * r.pixelsPerPoint;
                for (int y = top; y < frame.height; ++y) {
                    int run = 0;
                    for (int x = frame.width / 4; x < frame.width * 3 / 4; ++x) {
                        const uint8_t* c = frame.at(x, y);
                        bool ink = c[0] >= 110 && c[0] <= 170 && std::abs(c[0] - c[1]) <= 12
                            && std::abs(c[0] - c[2]) <= 12 && std::abs(c[1] - c[2]) <= 12;
                        bool paperBelow = false;
                        for (int d = 1; ink && d <= reach && y + d < frame.height && !paperBelow; ++d) {
                            const uint8_t* b = frame.at(x, y + d);
                            // Paper, a turning page's shade on it included, is light and nearly grey (unlike
                            // the cream of the dog's belly); darker print (the masthead) lies on paper too.
                            int lo = std::min({b[0], b[1], b[2]}), hi = std::max({b[0], b[1], b[2]});
                            paperBelow = (lo >= 170 && hi - lo <= 36) || (hi < 110 && hi - lo <= 12);
                        }
                        run = ink && !paperBelow ? run + 1 : 0;
                        if (run == longest && loose++ == 0)
                            firstX = x - run + 1, firstY = y;
                    }
                }
                EXPECT_EQ(loose, 0) << folder << "/" << file.filename().string() << " first at (" << firstX << ", "
                                    << firstY << ")";
            }
        }
    }
}

TEST(SceneArt, TheHandsetsCordLeavesTheTelephonesFaceFree)
{
    // While the dog is on the phone (the phone pose, its blink and the four answers), the telephone's face below
    // the empty cradle (x 630 to 684, y 611 to 636 on a tablet; x 283 to 309, y 285 to 296 on a phone) looks as
    // it does with the handset resting on it: the cord runs from its side to the handset, never across it.
    for (const SceneRoot& r : kSceneRoots) {
        SCOPED_TRACE(r.name);
        bool tablet = std::string(r.kind) == "tablet";
        PixelRect face = tablet ? PixelRect{630, 611, 54, 25} : PixelRect{283, 285, 26, 11};
        face = {face.x * r.pixelsPerPoint, face.y * r.pixelsPerPoint, face.w * r.pixelsPerPoint,
            face.h * r.pixelsPerPoint};
        Pixels resting = decodePixels(kSceneBundle / r.name / "default" / "default_0000.jpg");
        ASSERT_FALSE(resting.empty());
        std::vector<fs::path> frames = {kSceneBundle / r.name / "default" / "default_0002.jpg"};
        for (const char* folder : {"phone_blink", "phone_yes", "phone_no", "phone_sillyface", "phone_ho"})
            for (const fs::path& file : framesOf(kSceneBundle / r.name / folder))
                frames.push_back(file);
        for (const fs::path& file : frames) {
            Pixels frame = decodeTopRows(file, face.y + face.h);
            ASSERT_EQ(frame.height, face.y + face.h) << file;
            int changed = 0;
            for (int y = face.y; y < face.y + face.h; ++y)
                for (int x = face.x; x < face.x + face.w; ++x)
                    changed += differs(frame, resting, x, y, 60) ? 1 : 0;
            EXPECT_EQ(changed, 0) << file.parent_path().filename().string() << "/" << file.filename().string();
        }
    }
}

// How lit a record button's picture looks: the share of its pixels in a bright red (its dot), and of its label's
// place (the middle two fifths across, 60 to 80 % down) in white.
struct RecButtonLook {
    double red = 0, white = 0;
};
RecButtonLook lookOf(const Pixels& p)
{
    RecButtonLook look;
    int labelPixels = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            if (c[3] > 200 && c[0] >= 210 && c[1] <= 90 && c[2] <= 90)
                look.red += 1;
            if (x >= p.width * 3 / 10 && x < p.width * 7 / 10 && y >= p.height * 6 / 10 && y < p.height * 8 / 10) {
                ++labelPixels;
                if (c[3] > 200 && std::min({c[0], c[1], c[2]}) >= 230)
                    look.white += 1;
            }
        }
    look.red /= double(p.width) * p.height;
    look.white /= std::max(1, labelPixels);
    return look;
}

TEST(SceneArt, TheRecordButtonIsLitWhileItRecords)
{
    // Both blink pictures of a running recording (0 and 2) show the red dot and the white "REC" at least as
    // bright as the idle button (1) does: neither looks switched off.
    for (const char* size : {".png", "@2x.png", "-120.png"}) {
        SCOPED_TRACE(size);
        Pixels idle = decodePixels(kSceneBundle / (std::string("RecButton1") + size));
        ASSERT_FALSE(idle.empty());
        RecButtonLook rest = lookOf(idle);
        ASSERT_GT(rest.red, 0.08);
        ASSERT_GT(rest.white, 0.05);
        for (const char* blink : {"RecButton0", "RecButton2"}) {
            Pixels p = decodePixels(kSceneBundle / (std::string(blink) + size));
            ASSERT_FALSE(p.empty()) << blink;
            RecButtonLook look = lookOf(p);
            EXPECT_GE(look.red, rest.red) << blink;
            EXPECT_GE(look.white, rest.white * 0.95) << blink;
        }
    }
}

TEST(SceneArt, TheCountdownHasThePlaceUnderTheRecordButtonToItself)
{
    // The countdown's frame: (0, 220, 120, 24) on a tablet, (0, 105, 60, 20) on a phone, 5 points into the
    // record button's (0, 50, 60, 60). The button's picture leaves those 5 points clear, and behind the frame
    // the room shows only its wall (light, never the lamp's yellow shade or its dark outline).
    for (const char* name : {"RecButton0.png", "RecButton1.png", "RecButton2.png", "RecButton3.png",
             "RecButton0@2x.png", "RecButton1@2x.png", "RecButton2@2x.png", "RecButton3@2x.png"}) {
        Pixels button = decodePixels(kSceneBundle / name);
        ASSERT_EQ(button.height % 60, 0) << name;
        int ppp = button.height / 60, opaque = 0;
        for (int y = 55 * ppp; y < button.height; ++y)
            for (int x = 0; x < button.width; ++x)
                opaque += button.at(x, y)[3] > 16 ? 1 : 0;
        EXPECT_EQ(opaque, 0) << name;
    }
    for (const SceneRoot& r : kSceneRoots) {
        bool tablet = std::string(r.kind) == "tablet";
        PixelRect label = tablet ? PixelRect{0, 220, 120, 24} : PixelRect{0, 105, 60, 20};
        int ppp = r.pixelsPerPoint;
        for (const char* pose : {"default_0000.jpg", "default_0001.jpg", "default_0002.jpg"}) {
            Pixels frame = decodePixels(kSceneBundle / r.name / "default" / pose);
            ASSERT_FALSE(frame.empty());
            int notWall = 0;
            for (int y = label.y * ppp; y < (label.y + label.h) * ppp; ++y)
                for (int x = 0; x < label.w * ppp; ++x)
                    notWall += frame.at(x, y)[2] < 150 || frame.at(x, y)[0] < 180 ? 1 : 0;
            EXPECT_EQ(notWall, 0) << r.name << " " << pose;
        }
    }
}

} // namespace
