// Checks the generated bundle: every frame folder, sound, image and layout the scenes load exists in the
// format they expect, and everything the generator's manifest lists is really there.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kBundle = TAVRIN_RESOURCES;

// Returns at most max bytes and shrinks to what was actually read, so a short or missing file
// gives a shorter or empty vector.
std::vector<uint8_t> readHead(const fs::path& p, size_t max)
{
    std::ifstream f(p, std::ios::binary);
    std::vector<uint8_t> d(max);
    f.read(reinterpret_cast<char*>(d.data()), std::streamsize(max));
    d.resize(size_t(f.gcount()));
    return d;
}

// Width and height from a JPEG's frame header; {0, 0} when there is none.
std::pair<int, int> jpegSize(const fs::path& p)
{
    // A JPEG must start with the start-of-image marker 0xFF 0xD8; only the first 64 KiB are
    // searched for the frame header.
    std::vector<uint8_t> d = readHead(p, 65536);
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return {0, 0};
    size_t i = 2;
    // The bound keeps every byte up to d[i + 8], the last one read for a frame header, inside the
    // buffer.
    while (i + 9 < d.size()) {
        if (d[i] != 0xFF)
            return {0, 0};
        uint8_t m = d[i + 1];
        // The big-endian segment length counts its own two bytes but not the marker's two. For
        // example, a segment at i = 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
        size_t len = size_t(d[i + 2]) << 8 | d[i + 3];
        // Start-of-frame markers 0xC0..0xC2 hold the height at bytes 5..6 and the width at 7..8;
        // the pair returned is {width, height}.
        if (m >= 0xC0 && m <= 0xC2)
            return {d[i + 7] << 8 | d[i + 8], d[i + 5] << 8 | d[i + 6]};
        i += 2 + len;
    }
    return {0, 0};
}

std::pair<int, int> pngSize(const fs::path& p)
{
    // The 8-byte PNG signature, then IHDR as the first chunk type at offset 12, with width and
    // height as big-endian values at 16 and 20.
    std::vector<uint8_t> d = readHead(p, 32);
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() < 24 || std::memcmp(d.data(), sig, 8) || std::memcmp(d.data() + 12, "IHDR", 4))
        return {0, 0};
    auto be32 = [&](size_t o) { return int(d[o] << 24 | d[o + 1] << 16 | d[o + 2] << 8 | d[o + 3]); };
    return {be32(16), be32(20)};
}

// format is the WAV format code (1 for PCM), and seconds is derived from the data chunk's length.
struct WavFormat {
    int format = 0, channels = 0, rate = 0, bits = 0;
    double seconds = 0;
};

WavFormat wavFormat(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    WavFormat w;
    // Without the RIFF/WAVE header every field stays 0, which fails every check in the sound
    // tests.
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
        return w;
    auto le32 = [&](size_t o) { return uint32_t(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24); };
    auto le16 = [&](size_t o) { return int(d[o] | d[o + 1] << 8); };
    // Each chunk is a 4-byte id, a 4-byte little-endian length, then its body.
    for (size_t o = 12; o + 8 <= d.size();) {
        uint32_t len = le32(o + 4);
        // The fmt fields sit at fixed offsets from the chunk start: format +8, channels +10, rate
        // +12, bits +22.
        if (!std::memcmp(&d[o], "fmt ", 4) && o + 24 <= d.size()) {
            w.format = le16(o + 8);
            w.channels = le16(o + 10);
            w.rate = int(le32(o + 12));
            w.bits = le16(o + 22);
        } else if (!std::memcmp(&d[o], "data", 4) && w.rate > 0 && w.channels > 0 && w.bits > 0) {
            // A truncated file is measured by the bytes actually present, not by the declared
            // length.
            size_t bytes = std::min<size_t>(len, d.size() - o - 8);
            // For example, 22050 data bytes at 11025 Hz, mono, 16-bit give 22050 / (11025 x 1 x 2)
            // = 1.0 s.
            w.seconds = double(bytes) / (w.rate * w.channels * (w.bits / 8));
        }
        // Chunks with an odd length carry one pad byte before the next chunk.
        o += 8 + len + (len & 1);
    }
    return w;
}

json readJson(const fs::path& p)
{
    std::ifstream f(p);
    // With exceptions off, a missing or malformed file parses to a discarded value instead of
    // throwing; callers check is_object.
    return json::parse(f, nullptr, false);
}

struct Root {
    const char* name;
    int width, height;
};
// The three frame roots, each with the pixel size every JPEG frame in it must have.
const Root kRoots[] = {{"AnimationsTavIpad", 768, 1024}, {"AnimationsTav", 640, 960}, {"AnimationsTavLow", 320, 480}};

// Folders of the character scene and the lab, and the fewest frames each may hold: the frame numbers the
// scenes play directly (poses, mouth openings, swing angles, loop and sound frames, the pours' parts and
// the whistle's spliced frame list) must exist.
const std::map<std::string, int> kFolders = [] {
    std::map<std::string, int> f = {
        {"default", 3},
        {"listen", 3},
        {"talk", 16},
        {"blink", 1},
        {"phone_blink", 1},
        {"pst", 1},
        {"yadayada", 1},
        {"picture_swing", 25},
        {"picture_swing_newspaper", 25},
        {"phone_ring", 1},
        {"phone_answer", 1},
        {"phone_drop", 1},
        {"phone_yes", 1},
        {"phone_no", 1},
        {"phone_sillyface", 1},
        {"phone_ho", 1},
        {"phone_ring_newspaper", 1},
        {"poke_head1", 3},
        {"poke_head2", 3},
        {"swipe_right", 1},
        {"swipe_left", 1},
        {"tickling", 7},
        {"poke_belly", 1},
        {"poke_left_arm", 1},
        {"poke_right_arm", 1},
        {"poke_left_leg", 1},
        {"poke_right_leg", 1},
        {"newspaper_fold", 1},
        {"newspaper_open", 1},
        {"picture_break", 1},
        {"picture_break_newspaper", 1},
        {"newspaper_right_leg", 1},
        {"newspaper_left_leg", 1},
        {"newspaper_turn", 2},
        {"newspaper_poke", 1},
        {"snoring", 1},
        {"bottle", 33},
        {"can", 38},
        {"burp", 6},
        {"burp_newspaper", 4},
        // The lab: the whistle plays 0..38, 4..35 and 39..41; the poke loops over 2..8; a pour plays its
        // list frames up to 21 (folder frame 20).
        {"lab_default", 1},
        {"lab_blink", 1},
        {"lab_whistle", 42},
        {"lab_poke", 9},
        {"lab_smoke", 1},
        {"lab_gasoline", 1},
        {"lab_dragon", 1},
        {"lab_implode", 1},
        {"lab_sparks", 1},
        {"lab_flask_explosion", 1},
    };
    // Each colour's pour folder must hold 21 frames, and each ordered pair of distinct colours has
    // a flask folder: 4 tube folders and 4 x 3 = 12 flask folders.
    const char* colours[] = {"yellow", "green", "cyan", "magenta"};
    for (const char* c : colours) {
        f[std::string("lab_tube_") + c] = 21;
        for (const char* other : colours)
            if (std::string(other) != c)
                f[std::string("lab_flask_") + c + "_" + other] = 1;
    }
    return f;
}();

// Sounds of the character scene and the lab, with the longest each may last where its animation cuts it
// short (0: the common limit of 3 s).
const std::map<std::string, double> kSounds = {
    {"newspaperPsst01", 0},
    {"jadajada", 0},
    {"phoneRing01", 0},
    {"phoneAnswer", 0},
    {"phoneDrop02", 0},
    {"yes01", 0},
    {"no01", 0},
    {"sillyface01", 0},
    {"phoneLaugh", 0},
    {"readingHoho", 0.7},
    {"readingHmhmhm", 0.7},
    {"readingHahoho", 1.5},
    {"readingHehehe", 1.1},
    {"readingHmm", 1.2},
    {"pokeHead03", 0},
    {"pokeHead04", 0},
    {"swipe01", 0},
    {"swipe02", 0},
    {"swipe03", 0},
    {"swipe04", 0},
    {"petting01", 0},
    {"petting02", 0},
    {"pokeStomack01", 0},
    {"harassArm", 0},
    {"harass01", 0},
    {"harass02", 0},
    {"newspaperFold01", 0},
    {"newspaperOpen01", 0},
    {"pictureBreak01", 0},
    {"newspaperTurn01", 0},
    {"newspaperPoke01", 0},
    {"snoring01", 0},
    {"snoring02", 0},
    {"snoring03", 0},
    {"snoring04", 0},
    {"snoring05", 0},
    {"bottleStart01", 0},
    {"bottleRepeat01", 0},
    {"bottleRepeat02", 0},
    {"bottleEnd01", 0},
    {"eatCanStart01", 0},
    {"eatCanRepeat04", 0},
    {"eatCanRepeat05", 0},
    {"eatCanRepeat06", 0},
    {"eatCanEnd01", 0},
    {"burp01", 0},
    {"burp03", 0},
    {"burp04", 0},
    {"burp06", 0},
    {"burp08", 0},
    {"burp09", 0},
    {"burp10", 0},
    {"burp11", 0},
    {"burp12", 0},
    // The lab: the poke's sound restarts with each pass over its 7 looping frames, the whole pour lasts
    // 2.5 s, a mix 2.4 s and an experiment 3.0 s; the whistle is the long one (below).
    {"whistle_tune", 7.1},
    {"labPoke01", 0.7},
    {"Pouring", 2.5},
    {"PouringMix", 2.4},
    {"labSmoke", 3.0},
    {"lime-gasoline", 3.0},
    {"dragon", 3.0},
    {"labImplode", 3.0},
    {"labSparks", 3.0},
    {"labFlaskExplode", 3.0},
};

// Images the scenes and screens load by name, with their size in pixels.
const std::map<std::string, std::pair<int, int>> kImages = [] {
    std::map<std::string, std::pair<int, int>> m = {
        {"RecButton0.png", {60, 60}},
        {"RecButton1.png", {60, 60}},
        {"RecButton2.png", {60, 60}},
        {"RecButton3.png", {60, 60}},
        {"RecButton0@2x.png", {120, 120}},
        {"RecButton3@2x.png", {120, 120}},
        {"RecButton0-120.png", {120, 120}},
        {"RecButton1-120.png", {120, 120}},
        {"RecButton2-120.png", {120, 120}},
        {"RecButton3-120.png", {120, 120}},
        {"phoneGreen-60.png", {60, 60}},
        {"phoneRed-60.png", {60, 60}},
        {"phoneGreen-60@2x.png", {120, 120}},
        {"phoneRed-60@2x.png", {120, 120}},
        {"phoneGreen-120.png", {120, 120}},
        {"phoneRed-120.png", {120, 120}},
        {"Info2.png", {40, 40}},
        {"Info2@2x.png", {80, 80}},
        {"Info2Ipad.png", {50, 50}},
        {"facebookT25.png", {40, 40}},
        {"twitterT25.png", {40, 40}},
        {"facebookT25Ipad.png", {50, 50}},
        {"twitterT25Ipad.png", {50, 50}},
        {"facebook50.png", {50, 50}},
        {"twitter50.png", {50, 50}},
        {"mail50.png", {50, 50}},
        {"facebook40.png", {40, 40}},
        {"twitter40.png", {40, 40}},
        {"mail40.png", {40, 40}},
        {"facebook40@2x.png", {80, 80}},
        {"XIpad.png", {40, 40}},
        {"X.png", {30, 30}},
        {"X@2x.png", {60, 60}},
        {"aboutBack.png", {320, 480}},
        {"aboutBack@2x.png", {640, 960}},
        // The glyph strip: 15 rows 50 points apart (100 on the tablet), glyphs up to 21 (42) points wide.
        {"percents-forRaising.png", {21, 728}},
        {"percents-forRaising@2x.png", {42, 1456}},
        {"percents-forRaisingIpad.png", {42, 1456}},
        // The apps grid's icons, one size on every device.
        {"gift.png", {40, 40}},
        {"gift@2x.png", {80, 80}},
        {"mail.png", {40, 40}},
        {"mail@2x.png", {80, 80}},
        {"check25.png", {25, 25}},
        {"check25@2x.png", {50, 50}},
    };
    // name.png at w x h points, its @2x twin, and nameIpad.png for the tablet.
    auto phoneAndTablet = [&m](const std::string& name, int w, int h, int tw, int th) {
        // The @2x twin is always double; the tablet size is passed separately because it is not
        // always double, as AppCircleReward shows, 276x150 against 600x300.
        m[name + ".png"] = {w, h};
        m[name + "@2x.png"] = {2 * w, 2 * h};
        m[name + "Ipad.png"] = {tw, th};
    };
    const char* colours[] = {"yellow", "green", "cyan", "magenta"};
    // For each colour: the -60, -60@2x and -120 button images, plus the phone/@2x/tablet sets for
    // the colour and its frame-23 pour image.
    for (const char* c : colours) {
        m[std::string(c) + "-60.png"] = {60, 60};
        m[std::string(c) + "-60@2x.png"] = {120, 120};
        m[std::string(c) + "-120.png"] = {120, 120};
        phoneAndTablet(c, 44, 66, 88, 132);
        phoneAndTablet(std::string("lab_tube_") + c + "_0023", 75, 87, 150, 174);
    }
    m["chair-60.png"] = {60, 60};
    m["chair-60@2x.png"] = {120, 120};
    m["chair-120.png"] = {120, 120};
    for (int i = 1; i <= 4; ++i)
        phoneAndTablet("tube" + std::to_string(i), 28, 86, 56, 172);
    // Six mixes, each named after frame 23 of its mix, all at the pour image's size.
    for (const char* mix : {"lab_yellow_epruvete_green_flask_lime_0023", "lab_yellow_epruvete_cyan_flask_green_0023",
             "lab_magenta_epruvete_yellow_flask_orange_0023", "lab_green_epruvete_cyan_flask_surf_0023",
             "lab_magenta_epruvete_green_flask_gray_0023", "lab_magenta_epruvete_cyan_flask_blue_0023"})
        phoneAndTablet(mix, 75, 87, 150, 174);
    phoneAndTablet("allTubes", 84, 66, 168, 132);
    phoneAndTablet("plusSign", 20, 20, 40, 40);
    phoneAndTablet("buttonBuy", 278, 129, 556, 258);
    phoneAndTablet("badge", 84, 48, 168, 96);
    phoneAndTablet("bubbleBig", 267, 140, 534, 280);
    phoneAndTablet("free", 110, 30, 220, 60);
    phoneAndTablet("AppCircleReward-backgorundBigger", 276, 150, 600, 300);
    return m;
}();

class BundleResources : public ::testing::Test {
protected:
    // The manifest is parsed once for the whole suite and shared; if it is missing, it is a
    // discarded value and the manifest test's is_object check fails.
    static void SetUpTestSuite() { manifest = readJson(kBundle / "manifest.json"); }
    static json manifest;
};
json BundleResources::manifest;

TEST_F(BundleResources, EveryFrameFolderHoldsNumberedJpegsOfTheScreenSize)
{
    for (const Root& root : kRoots)
        for (const auto& [folder, minimum] : kFolders) {
            SCOPED_TRACE(std::string(root.name) + "/" + folder);
            fs::path dir = kBundle / root.name / folder;
            // ASSERT inside the loop ends the whole test at the first missing folder or bad frame,
            // not just that folder.
            ASSERT_TRUE(fs::is_directory(dir));
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(dir))
                names.push_back(e.path().filename().string());
            // directory_iterator gives no order, so the names are sorted before being matched
            // against frame numbers.
            std::sort(names.begin(), names.end());
            ASSERT_GE(int(names.size()), minimum);
            for (size_t i = 0; i < names.size(); ++i) {
                // Name order is frame order: <folder>_0000.jpg, <folder>_0001.jpg, ...
                char expected[64];
                // For example, folder "bottle" at i = 32 expects "bottle_0032.jpg". Because the
                // sorted names must run 0000, 0001, ... with no gaps, a missing frame or a stray
                // file fails here.
                std::snprintf(expected, sizeof expected, "%s_%04zu.jpg", folder.c_str(), i);
                ASSERT_EQ(names[i], expected);
                // Every frame must have its root's exact size; a file with no readable frame
                // header gives {0, 0} and fails.
                auto [w, h] = jpegSize(dir / names[i]);
                ASSERT_EQ(w, root.width) << names[i];
                ASSERT_EQ(h, root.height) << names[i];
            }
        }
}

TEST_F(BundleResources, SwingFoldersHoldExactlyOneFramePerAngle)
{
    for (const Root& root : kRoots)
        for (const char* folder : {"picture_swing", "picture_swing_newspaper"}) {
            // The swing folders must hold exactly 25 files; the folder test above only enforces a
            // minimum.
            auto n = std::distance(fs::directory_iterator(kBundle / root.name / folder), fs::directory_iterator());
            EXPECT_EQ(n, 25) << root.name << "/" << folder;
        }
}

TEST_F(BundleResources, EverySoundIsMono16BitAt11025HzAndFitsItsAnimation)
{
    for (const auto& [name, maxSeconds] : kSounds) {
        SCOPED_TRACE(name);
        WavFormat w = wavFormat(kBundle / "SoundsTav" / (name + ".wav"));
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 11025);
        EXPECT_EQ(w.bits, 16);
        EXPECT_GT(w.seconds, 0.05);
        // A limit of 0 in kSounds means the common 3 s cap applies.
        EXPECT_LE(w.seconds, maxSeconds > 0 ? maxSeconds : 3.0);
    }
}

TEST_F(BundleResources, TheWhistleIsATuneOfAboutSevenSeconds)
{
    // It plays beside the 7.1 s of its spliced frames and is stopped at their end.
    double seconds = wavFormat(kBundle / "SoundsTav" / "whistle_tune.wav").seconds;
    EXPECT_GE(seconds, 6.0);
    // The lower bound keeps the tune close to the 7.1 s of frames it accompanies; the upper bound
    // keeps it from outlasting them.
    EXPECT_LE(seconds, 7.1);
}

TEST_F(BundleResources, PoursAndMixesHoldTheFramesTheirImagesAreCutFrom)
{
    // The flask images are named after frame 23 of the pour or mix they show.
    for (const Root& root : kRoots)
        for (const auto& [folder, minimum] : kFolders)
            if (folder.rfind("lab_tube_", 0) == 0 || folder.rfind("lab_flask_", 0) == 0) {
                // lab_flask_explosion shares the lab_flask_ prefix but is not a pour or a mix, so
                // it is left out.
                if (folder == "lab_flask_explosion")
                    continue;
                auto n = std::distance(fs::directory_iterator(kBundle / root.name / folder), fs::directory_iterator());
                // Exactly 24 files, frames 0000..0023, so frame 23, the one the flask images are
                // named after, exists and nothing follows it.
                EXPECT_EQ(n, 24) << root.name << "/" << folder;
            }
}

TEST_F(BundleResources, ImagesHaveTheirSizes)
{
    for (const auto& [name, size] : kImages) {
        SCOPED_TRACE(name);
        // A missing or non-PNG file reads as {0, 0} and so fails against any listed size.
        EXPECT_EQ(pngSize(kBundle / name), size);
    }
}

TEST_F(BundleResources, ActionButtonImagesNamedByTheLayoutsExist)
{
    for (const char* kind : {"tablet", "phone"}) {
        json layout = readJson(kBundle / "Layout" / (std::string("layout-") + kind + ".json"));
        ASSERT_TRUE(layout.is_object()) << kind;
        // Phone buttons are 60 pixels with a 120-pixel @2x twin; tablet buttons are 120 pixels and
        // have no twin checked.
        int side = std::string(kind) == "tablet" ? 120 : 60;
        for (const auto& [key, button] : layout["buttons"].items()) {
            std::string image = button["image"];
            EXPECT_EQ(pngSize(kBundle / image), std::make_pair(side, side)) << image;
            if (side == 60) {
                // The twin's name replaces the last four characters, ".png", with "@2x.png".
                std::string retina = image.substr(0, image.size() - 4) + "@2x.png";
                EXPECT_EQ(pngSize(kBundle / retina), std::make_pair(120, 120)) << retina;
            }
        }
    }
}

TEST_F(BundleResources, LayoutsPlaceEveryZoneAndButtonOnScreen)
{
    struct Kind {
        const char* name;
        int width, height;
        std::vector<int> pictureRect;
    };
    const Kind kinds[] = {{"tablet", 768, 1024, {469, 77, 158, 184}}, {"phone", 320, 480, {205, 26, 76, 89}}};
    const char* zones[] = {"head", "stomach", "leftArm", "rightArm", "leftLeg", "rightLeg", "newsPaper", "readingMode",
        "telephoneImage", "picture", "pictureRect"};
    const char* buttons[] = {"telephone", "drink", "eat", "burp", "lab"};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        json layout = readJson(kBundle / "Layout" / (std::string("layout-") + k.name + ".json"));
        ASSERT_TRUE(layout.is_object());
        auto onScreen = [&](const json& r, const std::string& what) {
            // An ASSERT inside this void lambda returns only from the lambda, so a malformed
            // rectangle skips its own checks while the other zones and buttons are still tested.
            ASSERT_TRUE(r.is_array() && r.size() == 4) << what;
            double x = r[0], y = r[1], w = r[2], h = r[3];
            EXPECT_GT(w, 0) << what;
            EXPECT_GT(h, 0) << what;
            EXPECT_GE(x, 0) << what;
            EXPECT_GE(y, 0) << what;
            // The whole rectangle must fit within the layout's screen size, not just its corner.
            EXPECT_LE(x + w, k.width) << what;
            EXPECT_LE(y + h, k.height) << what;
        };
        for (const char* z : zones)
            onScreen(layout["zones"][z], z);
        for (const char* b : buttons)
            onScreen(layout["buttons"][b]["frame"], b);
        EXPECT_EQ(layout["zones"]["pictureRect"].get<std::vector<int>>(), k.pictureRect);
        // The drawn picture swings inside its zone, centred on the fixed rectangle.
        std::vector<double> swing = layout["zones"]["picture"], fixed = layout["zones"]["pictureRect"];
        // The swinging picture's horizontal centre stays within 2 points of the fixed rectangle's;
        // on the phone that centre is 205 + 76 / 2 = 243.
        EXPECT_NEAR(swing[0] + swing[2] / 2, fixed[0] + fixed[2] / 2, 2.0);
        // The swing zone's top is at or above the fixed rectangle's top.
        EXPECT_LE(swing[1], fixed[1]);
    }
}

TEST_F(BundleResources, ManifestListsOnlyWhatExists)
{
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest["sampleRate"], 11025);
    // Each frame root key in the manifest doubles as the folder name under the bundle.
    for (const auto& [root, info] : manifest["frameRoots"].items())
        for (const auto& [folder, f] : info["folders"].items()) {
            SCOPED_TRACE(root + "/" + folder);
            auto n = std::distance(fs::directory_iterator(kBundle / root / folder), fs::directory_iterator());
            // The file count must equal the manifest's "frames" exactly and also reach its
            // "minimum".
            EXPECT_EQ(n, f["frames"].get<long>());
            EXPECT_GE(n, f["minimum"].get<long>());
        }
    for (const auto& [name, s] : manifest["sounds"].items())
        EXPECT_NEAR(wavFormat(kBundle / "SoundsTav" / name).seconds, s["seconds"].get<double>(), 0.01) << name;
    for (const auto& [name, size] : manifest["images"].items())
        EXPECT_EQ(pngSize(kBundle / name), std::make_pair(size[0].get<int>(), size[1].get<int>())) << name;
    for (const auto& sheet : manifest["contactSheets"])
        EXPECT_GT(pngSize(kBundle / sheet.get<std::string>()).first, 0) << sheet;
    for (const auto& layout : manifest["layouts"])
        EXPECT_TRUE(readJson(kBundle / layout.get<std::string>()).is_object()) << layout;
}

TEST_F(BundleResources, AboutPagesAreBundled)
{
    std::ifstream f(kBundle / "about.html");
    std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A missing file reads as an empty string, so both find checks fail rather than the test
    // crashing.
    EXPECT_NE(page.find("<html"), std::string::npos);
    EXPECT_NE(page.find("charset=\"utf-8\""), std::string::npos);
    // The older about screen's plain text.
    std::ifstream t(kBundle / "AboutPim.txt");
    std::string text((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Tavrin"), std::string::npos);
}

} // namespace
