// The lab's frames and the images the lab lays over them: the still image with the empty tube and the
// coloured flask must look like the end of a pour, the pours and mixes must join under those images, the
// flask must stay untouched while its image covers it, and the six experiments must look different.
#include "BundlePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kLabBundle = TAVRIN_RESOURCES;

struct LabRoot {
    const char* name;
    int pixelsPerPoint;
    double tolerance; // of JPEG frames under the images: a pixel's misalignment doubles it
    const char* suffix; // of the overlay images for this screen
    std::vector<PixelRect> zones; // the tube zones, in points
    PixelRect flask;
};

// The lab's fixed frames per device kind (tablet: its own points; phones: points of 320 x 480).
const std::vector<PixelRect> kPhoneZones = {{35, 276, 28, 86}, {63, 276, 28, 86}, {89, 276, 28, 86},
    {118, 276, 28, 86}};
const std::vector<PixelRect> kTabletZones = {{134, 616, 56, 172}, {190, 616, 56, 172}, {242, 616, 56, 172},
    {300, 616, 56, 172}};
const LabRoot kLabRoots[] = {
    {"AnimationsTavLow", 1, 11, ".png", kPhoneZones, {203, 291, 75, 87}},
    {"AnimationsTav", 2, 7, "@2x.png", kPhoneZones, {203, 291, 75, 87}},
    {"AnimationsTavIpad", 1, 7, "Ipad.png", kTabletZones, {470, 646, 150, 174}},
};
const char* kColours[] = {"yellow", "green", "cyan", "magenta"};

// The mixes' flask images by pair of tubes.
std::string mixImage(int a, int b)
{
    static const std::map<std::pair<int, int>, std::string> names = {
        {{0, 1}, "lab_yellow_epruvete_green_flask_lime_0023"},
        {{0, 2}, "lab_yellow_epruvete_cyan_flask_green_0023"},
        {{0, 3}, "lab_magenta_epruvete_yellow_flask_orange_0023"},
        {{1, 2}, "lab_green_epruvete_cyan_flask_surf_0023"},
        {{1, 3}, "lab_magenta_epruvete_green_flask_gray_0023"},
        {{2, 3}, "lab_magenta_epruvete_cyan_flask_blue_0023"},
    };
    return names.at({std::min(a, b), std::max(a, b)});
}

PixelRect inPixels(const LabRoot& r, PixelRect p)
{
    return {p.x * r.pixelsPerPoint, p.y * r.pixelsPerPoint, p.w * r.pixelsPerPoint, p.h * r.pixelsPerPoint};
}

Pixels frame(const LabRoot& r, const std::string& folder, int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "_%04d.jpg", index);
    Pixels p = decodePixels(kLabBundle / r.name / folder / (folder + name));
    EXPECT_FALSE(p.empty()) << r.name << "/" << folder << " " << index;
    return p;
}

Pixels image(const LabRoot& r, const std::string& base)
{
    Pixels p = decodePixels(kLabBundle / (base + r.suffix));
    EXPECT_FALSE(p.empty()) << base << r.suffix;
    return p;
}

// What the scene shows over a frame while a tube is poured out: the empty tube over its zone and the
// flask image over the flask view.
struct Overlays {
    int tube;
    Pixels tubeImage, flaskImage;
};

Overlays overlays(const LabRoot& r, int tube, const std::string& flaskImage)
{
    return {tube, image(r, "tube" + std::to_string(tube + 1)), image(r, flaskImage)};
}

Pixels withOverlays(const LabRoot& r, Pixels base, const Overlays& o)
{
    PixelRect z = inPixels(r, r.zones[size_t(o.tube)]), f = inPixels(r, r.flask);
    layOver(base, o.tubeImage, z.x, z.y);
    layOver(base, o.flaskImage, f.x, f.y);
    return base;
}

// Two pictures that should show the same: alike everywhere, and closely alike where the images lie.
void expectSamePicture(const LabRoot& r, const Pixels& shown, const Pixels& expected, const Overlays& o,
    const std::string& what)
{
    SCOPED_TRACE(std::string(r.name) + ": " + what);
    ASSERT_EQ(shown.width, expected.width);
    EXPECT_LT(meanDifference(shown, expected), 1.0);
    EXPECT_LT(meanDifferenceUnder(shown, expected, o.tubeImage, inPixels(r, r.zones[size_t(o.tube)])), r.tolerance);
    EXPECT_LT(meanDifferenceUnder(shown, expected, o.flaskImage, inPixels(r, r.flask)), r.tolerance);
}

TEST(LabArt, TheStillImageWithItsImagesIsTheEndOfEveryPour)
{
    // After the first pour the scene shows the still image with the empty tube and the coloured flask.
    for (const LabRoot& r : kLabRoots) {
        Pixels still = frame(r, "lab_default", 0);
        for (int c = 0; c < 4; ++c) {
            std::string pour = std::string("lab_tube_") + kColours[c];
            Overlays o = overlays(r, c, pour + "_0023");
            expectSamePicture(r, withOverlays(r, still, o), frame(r, pour, 23), o, pour);
        }
    }
}

TEST(LabArt, MixesJoinThePoursUnderTheImages)
{
    // The second pour's frame 7 (its start part's last) leads into the mix, and the mix leads into the
    // second pour's frame 13 (its end part's first); meanwhile the first tube shows empty and the flask
    // shows the first colour, then the mix.
    for (const LabRoot& r : kLabRoots)
        for (int first = 0; first < 4; ++first)
            for (int second = 0; second < 4; ++second) {
                if (first == second)
                    continue;
                std::string pour = std::string("lab_tube_") + kColours[second];
                std::string mix = std::string("lab_flask_") + kColours[second] + "_" + kColours[first];
                Overlays start = overlays(r, first, std::string("lab_tube_") + kColours[first] + "_0023");
                expectSamePicture(r, withOverlays(r, frame(r, pour, 7), start), frame(r, mix, 0), start,
                    mix + " start");
                Overlays end = overlays(r, first, mixImage(first, second));
                expectSamePicture(r, withOverlays(r, frame(r, pour, 13), end), frame(r, mix, 23), end, mix + " end");
            }
}

TEST(LabArt, NothingCrossesTheFlaskWhileItsImageCoversIt)
{
    // The start part (frames 0..7) and the end part (13..20) of a pour play under the flask image.
    for (const LabRoot& r : kLabRoots)
        for (const char* c : kColours) {
            std::string pour = std::string("lab_tube_") + c;
            PixelRect f = inPixels(r, r.flask);
            Pixels flask = image(r, pour + "_0023"); // its shape: what the image hides
            Pixels empty = frame(r, pour, 0), filled = frame(r, pour, 23);
            for (int i = 1; i <= 7; ++i)
                EXPECT_LT(meanDifferenceUnder(frame(r, pour, i), empty, flask, f), 1.0)
                    << r.name << " " << pour << " " << i;
            for (int i = 13; i <= 20; ++i)
                EXPECT_LT(meanDifferenceUnder(frame(r, pour, i), filled, flask, f), 1.0)
                    << r.name << " " << pour << " " << i;
        }
}

TEST(LabArt, TheSixExperimentsLookDifferent)
{
    const char* experiments[] = {"lab_smoke", "lab_gasoline", "lab_dragon", "lab_implode", "lab_sparks",
        "lab_flask_explosion"};
    for (const LabRoot& r : kLabRoots) {
        Pixels still = frame(r, "lab_default", 0);
        std::vector<Pixels> middles;
        for (const char* e : experiments) {
            middles.push_back(frame(r, e, 10));
            EXPECT_GT(meanDifference(middles.back(), still), 4.0) << r.name << " " << e;
        }
        for (size_t a = 0; a < middles.size(); ++a)
            for (size_t b = a + 1; b < middles.size(); ++b)
                EXPECT_GT(meanDifference(middles[a], middles[b]), 4.0)
                    << r.name << " " << experiments[a] << " / " << experiments[b];
    }
}

TEST(LabArt, GlyphsSitInTheRectanglesTheyAreCutFrom)
{
    // 15 glyphs stacked from the top, one per row of 50 points (100 on the tablet), each 18 x 28 points
    // (36 x 56) at the left edge, the twelfth 21 (42) wide: every rectangle holds a glyph and nothing of
    // a glyph lies outside them.
    struct Strip {
        const char* name;
        double scale; // pixels per phone point
    };
    for (const Strip& s : {Strip{"percents-forRaising.png", 1}, Strip{"percents-forRaising@2x.png", 2},
             Strip{"percents-forRaisingIpad.png", 2}}) {
        SCOPED_TRACE(s.name);
        Pixels p = decodePixels(kLabBundle / s.name);
        ASSERT_FALSE(p.empty());
        std::vector<long> inside(15, 0);
        long outside = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (p.at(x, y)[3] < 64)
                    continue;
                int g = int(y / (50 * s.scale));
                double top = g * 50 * s.scale, w = (g == 11 ? 21 : 18) * s.scale, h = 28 * s.scale;
                if (g < 15 && x < w && y < top + h)
                    ++inside[size_t(g)];
                else
                    ++outside;
            }
        EXPECT_EQ(outside, 0);
        for (int g = 0; g < 15; ++g)
            EXPECT_GT(inside[size_t(g)], long(8 * s.scale * s.scale)) << "glyph " << g + 1;
    }
}

} // namespace

namespace {

// A tube's count stands over its button: a number-and-sign image 28 points tall (56 on a tablet) whose top is
// 15 points (40) above the button's top edge. The count's ink (digits and the times sign) ends above the first
// row of the button's face.
TEST(LabArt, CountsOverTheTubeButtonsClearTheirFaces)
{
    struct Kind {
        const char* strip;
        const char* button;
        int stripPixelsPerPoint, buttonPixelsPerPoint;
        int rowPitch, cellHeight, cellWidth, above; // points of the device kind
    };
    const Kind kinds[] = {{"percents-forRaising.png", "yellow-60.png", 1, 1, 50, 28, 18, 15},
        {"percents-forRaising@2x.png", "yellow-60@2x.png", 2, 2, 50, 28, 18, 15},
        {"percents-forRaisingIpad.png", "yellow-120.png", 1, 1, 100, 56, 36, 40}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.strip);
        Pixels strip = decodePixels(kLabBundle / k.strip), button = decodePixels(kLabBundle / k.button);
        ASSERT_FALSE(strip.empty() || button.empty());
        int inkBottom = -1;
        for (int g : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14})
            for (int y = 0; y < k.cellHeight * k.stripPixelsPerPoint; ++y)
                for (int x = 0; x < k.cellWidth * k.stripPixelsPerPoint; ++x)
                    if (strip.at(x, g * k.rowPitch * k.stripPixelsPerPoint + y)[3] >= 128)
                        inkBottom = std::max(inkBottom, y);
        int faceTop = -1;
        for (int y = 0; y < button.height && faceTop < 0; ++y)
            for (int x = 0; x < button.width; ++x)
                if (button.at(x, y)[3] >= 128) {
                    faceTop = y;
                    break;
                }
        ASSERT_GE(inkBottom, 0);
        ASSERT_GE(faceTop, 0);
        double inkBottomPoints = double(inkBottom + 1) / k.stripPixelsPerPoint - k.above;
        double faceTopPoints = double(faceTop) / k.buttonPixelsPerPoint;
        EXPECT_LT(inkBottomPoints, faceTopPoints);
    }
}

TEST(LabArt, TheChalkboardsWritingStaysOnTheBoard)
{
    // The board is the dark green on the lab's wall; its wooden frame is some 7 points of a phone's screen wide
    // (twice that on a tablet, whose lab is the phone's at twice the size). Every formula ends on the board, 3
    // points clear of its top and sides: there and over the frame no chalk shows. (The ledge below holds a piece
    // of chalk.)
    for (const LabRoot& r : kLabRoots) {
        SCOPED_TRACE(r.name);
        Pixels lab = frame(r, "lab_default", 0);
        ASSERT_FALSE(lab.empty());
        int unit = r.pixelsPerPoint * (std::string(r.name) == "AnimationsTavIpad" ? 2 : 1);
        // The board's box: the columns and rows that hold a stretch of its green (a stray pixel of that colour
        // elsewhere does not count).
        std::vector<int> columns(size_t(lab.width), 0), rows(size_t(lab.height), 0);
        for (int y = 0; y < lab.height / 2; ++y)
            for (int x = lab.width / 2; x < lab.width; ++x) {
                const uint8_t* p = lab.at(x, y);
                if (std::abs(p[0] - 0x2f) < 16 && std::abs(p[1] - 0x4a) < 16 && std::abs(p[2] - 0x3e) < 16)
                    ++columns[size_t(x)], ++rows[size_t(y)];
            }
        int x0 = lab.width, y0 = lab.height, x1 = -1, y1 = -1;
        for (int x = 0; x < lab.width; ++x)
            if (columns[size_t(x)] > 20 * unit)
                x0 = std::min(x0, x), x1 = std::max(x1, x);
        for (int y = 0; y < lab.height; ++y)
            if (rows[size_t(y)] > 40 * unit)
                y0 = std::min(y0, y), y1 = std::max(y1, y);
        ASSERT_GT(x1 - x0, 100 * unit) << "no board";
        int band = 6 * unit, margin = 3 * unit, chalk = 0;
        for (int y = std::max(0, y0 - band); y <= y1; ++y)
            for (int x = std::max(0, x0 - band); x <= std::min(lab.width - 1, x1 + band); ++x) {
                const uint8_t* p = lab.at(x, y);
                bool clear = x > x0 + margin && x < x1 - margin && y > y0 + margin;
                if (!clear && std::min({p[0], p[1], p[2]}) > 170)
                    ++chalk;
            }
        EXPECT_EQ(chalk, 0) << "board (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
    }
}

} // namespace

namespace {

// The lab's buttons along the bottom, as the scene frames them in its view (tablet: its own points; phones:
// points of 320 x 480): the four tubes, then the chair.
const std::vector<PixelRect> kPhoneButtons = {{0, 420, 60, 60}, {64, 420, 60, 60}, {128, 420, 60, 60},
    {192, 420, 60, 60}, {256, 420, 60, 60}};
const std::vector<PixelRect> kTabletButtons = {{0, 904, 120, 120}, {161, 904, 120, 120}, {322, 904, 120, 120},
    {483, 904, 120, 120}, {644, 904, 120, 120}};

struct ButtonRow {
    const char* root;
    int pixelsPerPoint;
    const std::vector<PixelRect>& buttons;
    int countAbove, countHeight; // a count's box: its top this far above its button's top, this tall
    int countWidth; // a three-digit count with its times sign: three glyph cells 10 (24) apart, the sign 14 (32)
    const char* strip;
    int stripRowPitch; // pixels between glyph rows
};
const ButtonRow kButtonRows[] = {
    {"AnimationsTavLow", 1, kPhoneButtons, 15, 28, 18 + 2 * 10 + 14, "percents-forRaising.png", 50},
    {"AnimationsTav", 2, kPhoneButtons, 15, 28, 18 + 2 * 10 + 14, "percents-forRaising@2x.png", 100},
    {"AnimationsTavIpad", 1, kTabletButtons, 40, 56, 36 + 2 * 24 + 32, "percents-forRaisingIpad.png", 100},
};

// The count's box over button `b`, in pixels: centred on the button, as the button centres its count.
PixelRect countBox(const ButtonRow& r, const PixelRect& b)
{
    int x = b.x + int(b.w * 0.5 - r.countWidth * 0.5);
    return {x * r.pixelsPerPoint, (b.y - r.countAbove) * r.pixelsPerPoint, r.countWidth * r.pixelsPerPoint,
        r.countHeight * r.pixelsPerPoint};
}

TEST(LabArt, TheDrawerFrontsLineUpUnderTheButtons)
{
    // Across the row where the counts stand, a drawer front of one colour runs under each button: it spans the
    // button's frame with equal margins on both sides (a side cut by the screen's edge aside), and ends before
    // the next button's frame.
    for (const ButtonRow& r : kButtonRows) {
        SCOPED_TRACE(r.root);
        Pixels still = frame(LabRoot{r.root, r.pixelsPerPoint, 0, "", {}, {}}, "lab_default", 0);
        ASSERT_FALSE(still.empty());
        const int k = r.pixelsPerPoint;
        for (size_t i = 0; i < r.buttons.size(); ++i) {
            const PixelRect& b = r.buttons[i];
            int y = (b.y - r.countAbove + r.countHeight / 2) * k, centre = (b.x + b.w / 2) * k;
            const uint8_t* ref = still.at(centre, y);
            auto sameFace = [&](int x) {
                const uint8_t* c = still.at(x, y);
                for (int j = 0; j < 3; ++j)
                    if (std::abs(int(c[j]) - int(ref[j])) > 24)
                        return false;
                return true;
            };
            int left = centre, right = centre;
            while (left > 0 && sameFace(left - 1))
                --left;
            while (right < still.width - 1 && sameFace(right + 1))
                ++right;
            int marginLeft = b.x * k - left, marginRight = right + 1 - (b.x + b.w) * k;
            bool cutLeft = left == 0, cutRight = right == still.width - 1;
            SCOPED_TRACE(
                "button " + std::to_string(i) + ": front " + std::to_string(left) + " to " + std::to_string(right));
            EXPECT_GE(marginLeft, -2 * k);
            EXPECT_GE(marginRight, -2 * k);
            if (!cutLeft && !cutRight) {
                EXPECT_LE(std::abs(marginLeft - marginRight), 2 * k) << "centred under the button";
            }
            if (i + 1 < r.buttons.size()) {
                EXPECT_LT(right, r.buttons[i + 1].x * k) << "ends before the next button";
            }
        }
    }
}

TEST(LabArt, TheCountsStandOnAPlainFaceAndReadOnIt)
{
    // The box of a three-digit count over each tube button lies on one plain face (no edge, handle or seam
    // crosses it), and the count's ink reads on that face at 4.5:1.
    for (const ButtonRow& r : kButtonRows) {
        SCOPED_TRACE(r.root);
        Pixels still = frame(LabRoot{r.root, r.pixelsPerPoint, 0, "", {}, {}}, "lab_default", 0);
        Pixels strip = decodePixels(kLabBundle / r.strip);
        ASSERT_FALSE(still.empty() || strip.empty());
        const int k = r.pixelsPerPoint;
        for (size_t i = 0; i < 4; ++i) {
            PixelRect box = countBox(r, r.buttons[i]);
            Colour face = meanColour(still, box);
            EXPECT_LE(largestDeviation(still, box, face), 20) << "tube " << i << ": the face under its count";
            for (int g : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14}) {
                Colour ink = meanColour(strip, {0, g * r.stripRowPitch, strip.width, r.countHeight * k}, 128);
                EXPECT_GE(contrastRatio(ink, face), 4.5) << "tube " << i << ", glyph " << g + 1;
            }
        }
    }
}

TEST(LabArt, TheButtonFacesStandCentredAndClearOfTheScreensBottom)
{
    // The buttons' frames end at the screen's bottom edge: each face keeps 2 points clear of its image's bottom
    // (4 pixels on the tablet's 120-point buttons, as on a retina phone) and is centred across it.
    struct Face {
        const char* name;
        int clearBelow; // pixels
    };
    for (const Face& f :
        {Face{"yellow-60.png", 2}, Face{"yellow-60@2x.png", 4}, Face{"yellow-120.png", 4}, Face{"magenta-60.png", 2},
            Face{"chair-60.png", 2}, Face{"chair-60@2x.png", 4}, Face{"chair-120.png", 4}}) {
        SCOPED_TRACE(f.name);
        Pixels button = decodePixels(kLabBundle / f.name);
        ASSERT_FALSE(button.empty());
        int first = button.width, last = -1, bottom = -1;
        for (int y = 0; y < button.height; ++y)
            for (int x = 0; x < button.width; ++x)
                if (button.at(x, y)[3] >= 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    bottom = y;
                }
        ASSERT_GE(last, 0);
        EXPECT_GE(button.height - 1 - bottom, f.clearBelow);
        EXPECT_LE(std::abs((first + last + 1) - button.width), 1) << first << " to " << last;
    }
}

} // namespace
