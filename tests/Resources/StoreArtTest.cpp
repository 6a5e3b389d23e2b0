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

// The first and last columns of a glyph's solid ink (alpha of at least half) in its row of the strip.
struct Ink {
    int first = 1 << 30, last = -1;
};

Ink inkOf(const Pixels& strip, int glyph, int rowPitch, int boxWidth, int boxHeight)
{
    Ink ink;
    for (int y = glyph * rowPitch; y < glyph * rowPitch + boxHeight && y < strip.height; ++y)
        for (int x = 0; x < boxWidth && x < strip.width; ++x)
            if (strip.at(x, y)[3] >= 128) {
                ink.first = std::min(ink.first, x);
                ink.last = std::max(ink.last, x);
            }
    return ink;
}

TEST(StoreArt, JoinedGlyphsNeverCoverEachOther)
{
    // Amounts join glyphs of 18 x 28 points (36 x 56 on a tablet) with a fixed overlap of 8 points (12 on a
    // tablet), so each glyph starts 10 (24) points after the one before: a plus sign, digits and dots. The
    // ink of one glyph must end before the ink of the next begins.
    struct Strip {
        const char* name;
        int pixelsPerPoint;
        int box, advance, rowPitch, height; // in points of the strip's device kind
    };
    const Strip strips[] = {{"percents-forRaising.png", 1, 18, 10, 50, 28}, {"percents-forRaising@2x.png", 2, 18, 10, 50, 28},
        {"percents-forRaisingIpad.png", 1, 36, 24, 100, 56}};
    // Glyph rows from the top: 1 to 9, 0, the dot, the wide sign, plus.
    const int digitsAndDot[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const int plus = 12;
    for (const Strip& s : strips) {
        SCOPED_TRACE(s.name);
        Pixels strip = decodePixels(kStoreBundle / s.name);
        ASSERT_FALSE(strip.empty());
        int k = s.pixelsPerPoint;
        auto ink = [&](int glyph) { return inkOf(strip, glyph, s.rowPitch * k, s.box * k, s.height * k); };
        std::vector<int> lefts = {plus};
        lefts.insert(lefts.end(), std::begin(digitsAndDot), std::end(digitsAndDot));
        for (int a : lefts)
            for (int b : digitsAndDot) {
                Ink left = ink(a), right = ink(b);
                ASSERT_GE(left.last, 0) << "glyph " << a + 1;
                EXPECT_LT(left.last, s.advance * k + right.first) << "glyph " << a + 1 << " then glyph " << b + 1;
            }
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
                        off += px < 0 || py < 0 || px >= bubble.width || py >= bubble.height || bubble.at(px, py)[3] < 255;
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
