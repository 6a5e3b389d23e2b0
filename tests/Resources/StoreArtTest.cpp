// The store's art against the places the screens give it: amounts joined from the glyph strip, the reward
// bubble under its amounts, and the buy button under its goods.
#include "BundlePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kStoreBundle = TAVRIN_RESOURCES;

// The rectangle of a glyph's solid ink (alpha of at least half) in its cell of the strip, in the cell's pixels.
struct Ink {
    int first = 1 << 30, last = -1, top = 1 << 30, bottom = -1;
};

Ink inkOf(const Pixels& strip, int glyph, int rowPitch, int boxWidth, int boxHeight)
{
    Ink ink;
    for (int y = glyph * rowPitch; y < glyph * rowPitch + boxHeight && y < strip.height; ++y)
        for (int x = 0; x < boxWidth && x < strip.width; ++x)
            if (strip.at(x, y)[3] >= 128) {
                ink.first = std::min(ink.first, x);
                ink.last = std::max(ink.last, x);
                ink.top = std::min(ink.top, y - glyph * rowPitch);
                ink.bottom = std::max(ink.bottom, y - glyph * rowPitch);
            }
    return ink;
}

// The strips as the three device kinds cut them: cells of 18 x 28 points (36 x 56 on a tablet) every 50
// points (100), joined with an overlap of 8 points (12 on a tablet), so each glyph starts 10 (24) points after
// the one before; a times sign follows a number with an overlap of 4, so it starts 14 (32) after its last digit.
struct Strip {
    const char* name;
    int pixelsPerPoint;
    int box, advance, signAdvance, rowPitch, height; // in points of the strip's device kind
};
const Strip kStrips[] = {{"percents-forRaising.png", 1, 18, 10, 14, 50, 28},
    {"percents-forRaising@2x.png", 2, 18, 10, 14, 50, 28}, {"percents-forRaisingIpad.png", 1, 36, 24, 32, 100, 56}};
// Glyph rows from the top: 1 to 9, 0, the dot, the wide sign, plus, minus, times.
const int kDigitsAndDot[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const int kDot = 10, kPlus = 12, kTimes = 14;

// A strip as decoded, and the ink of each of its glyphs.
struct CutStrip {
    const Strip& s;
    Pixels pixels;
    int k() const { return s.pixelsPerPoint; }
    Ink ink(int glyph) const { return inkOf(pixels, glyph, s.rowPitch * k(), s.box * k(), s.height * k()); }
};
CutStrip cut(const Strip& s) { return {s, decodePixels(kStoreBundle / s.name)}; }

TEST(StoreArt, JoinedGlyphsKeepClearOfEachOther)
{
    // A plus sign, digits and dots joined in any order, and a times sign after any digit: a column of at least
    // one point stays clear between the ink of one glyph and the ink of the next.
    for (const Strip& s : kStrips) {
        SCOPED_TRACE(s.name);
        CutStrip strip = cut(s);
        ASSERT_FALSE(strip.pixels.empty());
        int k = strip.k();
        auto ink = [&](int glyph) { return strip.ink(glyph); };
        std::vector<int> lefts = {kPlus};
        lefts.insert(lefts.end(), std::begin(kDigitsAndDot), std::end(kDigitsAndDot));
        for (int a : lefts)
            for (int b : kDigitsAndDot) {
                Ink left = ink(a), right = ink(b);
                ASSERT_GE(left.last, 0) << "glyph " << a + 1;
                EXPECT_LT(left.last + k, s.advance * k + right.first) << "glyph " << a + 1 << " then glyph " << b + 1;
            }
        Ink times = ink(kTimes);
        ASSERT_GE(times.last, 0);
        for (int d = 0; d < 10; ++d)
            EXPECT_LT(ink(d).last + k, s.signAdvance * k + times.first) << "glyph " << d + 1 << " then the times sign";
    }
}

TEST(StoreArt, TheDotIsARoundDotOnTheBaseline)
{
    // The dots of "+999999..." are round (the corners of the dot's ink rectangle are clear) and stand on the
    // digits' baseline.
    for (const Strip& s : kStrips) {
        SCOPED_TRACE(s.name);
        CutStrip strip = cut(s);
        ASSERT_FALSE(strip.pixels.empty());
        int k = strip.k(), top = kDot * s.rowPitch * k;
        Ink dot = strip.ink(kDot);
        ASSERT_GE(dot.last, 0);
        EXPECT_GE(dot.last - dot.first, 2 * k) << "a dot, not a speck";
        for (int y : {dot.top, dot.bottom})
            for (int x : {dot.first, dot.last})
                EXPECT_LT(strip.pixels.at(x, top + y)[3], 128) << "corner (" << x << ", " << y << ")";
        EXPECT_EQ(strip.pixels.at((dot.first + dot.last) / 2, top + (dot.top + dot.bottom) / 2)[3], 255)
            << "a solid dot";
        EXPECT_NEAR(dot.bottom, strip.ink(9).bottom, k);
    }
}

TEST(StoreArt, AmountsUnderAPictureClearIt)
{
    // Under a store button's goods an amount's cell begins 5 points above the picture's bottom: the ink of every
    // glyph begins at least a point below that.
    for (const Strip& s : kStrips) {
        SCOPED_TRACE(s.name);
        CutStrip strip = cut(s);
        ASSERT_FALSE(strip.pixels.empty());
        for (int g : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, kDot, kPlus})
            EXPECT_GE(strip.ink(g).top, 5 * strip.k() + strip.k()) << "glyph " << g + 1;
    }
}

TEST(StoreArt, RewardAmountsLieOnTheBubble)
{
    // A bubble of 534 x 280 points (267 x 140 on a phone) lists 1 to 4 tubes, each centred on spacing x k
    // (spacing = width / (n + 1), rounded) with its top at 80 (40), and its "+N" amount (a plus and two
    // digits: 84 x 56, on a phone 38 x 28) under it at x = centre - amount width / 2 - 10 (5). Every pixel
    // of each amount lies on the bubble's opaque body.
    struct Kind {
        const char* bubble;
        const char* tube;
        double width, itemY, amountW, amountH, nudge;
    };
    const Kind kinds[] = {{"bubbleBigIpad.png", "yellowIpad.png", 534, 80, 84, 56, 10},
        {"bubbleBig.png", "yellow.png", 267, 40, 38, 28, 5}, {"bubbleBig@2x.png", "yellow@2x.png", 267, 40, 38, 28, 5}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.bubble);
        Pixels bubble = decodePixels(kStoreBundle / k.bubble), tube = decodePixels(kStoreBundle / k.tube);
        ASSERT_FALSE(bubble.empty() || tube.empty());
        // The tube's size in points: the phone's retina picture is drawn at half its pixels.
        int tubeScale = std::string(k.tube).find("@2x") != std::string::npos ? 2 : 1;
        double pixelsPerBubblePoint = bubble.width / k.width;
        double tubeW = tube.width / double(tubeScale), tubeH = tube.height / double(tubeScale);
        for (int n = 1; n <= 4; ++n) {
            double spacing = std::round(k.width / (n + 1));
            for (int i = 1; i <= n; ++i) {
                double itemX = spacing * i - std::round(tubeW / 2);
                double x = std::trunc(itemX + tubeW / 2 - k.amountW / 2 - k.nudge), y = std::trunc(k.itemY + tubeH);
                int off = 0;
                for (int py = int(y * pixelsPerBubblePoint); py < int((y + k.amountH) * pixelsPerBubblePoint); ++py)
                    for (int px = int(x * pixelsPerBubblePoint); px < int((x + k.amountW) * pixelsPerBubblePoint); ++px)
                        off += px < 0 || py < 0 || px >= bubble.width || py >= bubble.height
                            || bubble.at(px, py)[3] < 255;
                EXPECT_EQ(off, 0) << n << " rewards, amount " << i << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(StoreArt, TheBuyButtonIsPlainUnderItsGoods)
{
    // The goods and their amounts fill the buy button up to its lower right: there each row of the picture is
    // one colour (the button's gradient), with nothing drawn on it.
    for (const char* name : {"buttonBuy.png", "buttonBuy@2x.png", "buttonBuyIpad.png"}) {
        SCOPED_TRACE(name);
        Pixels button = decodePixels(kStoreBundle / name);
        ASSERT_FALSE(button.empty());
        int x0 = button.width * 60 / 100, x1 = button.width * 90 / 100;
        for (int y = button.height * 55 / 100; y < button.height * 88 / 100; ++y) {
            const uint8_t* reference = button.at(x0, y);
            int different = 0;
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 4; ++c)
                    different += std::abs(int(button.at(x, y)[c]) - int(reference[c])) > 12 ? 1 : 0;
            EXPECT_EQ(different, 0) << "row " << y;
        }
    }
}

} // namespace
