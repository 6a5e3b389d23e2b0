// The store's art against the places the screens give it: amounts joined from the glyph strip, the reward
// bubble under its amounts, and the buy button under its goods.
#include "BundlePixels.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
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

TEST(StoreArt, ThePlusIsAPlusClearOfTheDigitAfterIt)
{
    // At every scale the plus glyph is two solid bars crossing in the middle: its ink's middle row and middle
    // column are solid from end to end, the four corners of its ink rectangle (each a third of its side) are
    // clear, it is about as wide as it is tall and spans at least 60% of a digit's height. A digit joined after
    // it begins at least 2 points after its ink.
    for (const Strip& s : kStrips) {
        SCOPED_TRACE(s.name);
        CutStrip strip = cut(s);
        ASSERT_FALSE(strip.pixels.empty());
        int k = strip.k(), top = kPlus * s.rowPitch * k;
        Ink plus = strip.ink(kPlus);
        ASSERT_GE(plus.last, 0);
        int w = plus.last - plus.first + 1, h = plus.bottom - plus.top + 1;
        EXPECT_LE(std::abs(w - h), k) << w << " x " << h;
        EXPECT_GE(w, 0.6 * (strip.ink(0).bottom - strip.ink(0).top + 1)) << "as wide as most of a digit's height";
        int midX = (plus.first + plus.last) / 2, midY = (plus.top + plus.bottom) / 2;
        int gapsAcross = 0, gapsDown = 0, inCorners = 0;
        for (int x = plus.first; x <= plus.last; ++x)
            gapsAcross += strip.pixels.at(x, top + midY)[3] < 192;
        for (int y = plus.top; y <= plus.bottom; ++y)
            gapsDown += strip.pixels.at(midX, top + y)[3] < 192;
        int cornerW = w / 3, cornerH = h / 3;
        for (int cy : {plus.top, plus.bottom - cornerH + 1})
            for (int cx : {plus.first, plus.last - cornerW + 1})
                for (int y = cy; y < cy + cornerH; ++y)
                    for (int x = cx; x < cx + cornerW; ++x)
                        inCorners += strip.pixels.at(x, top + y)[3] >= 64;
        EXPECT_EQ(gapsAcross, 0) << "the bar across is solid";
        EXPECT_EQ(gapsDown, 0) << "the bar down is solid";
        EXPECT_EQ(inCorners, 0) << "ink in the corners of a " << w << " x " << h << " plus";
        for (int d = 0; d < 10; ++d)
            EXPECT_GE(s.advance * k + strip.ink(d).first - plus.last - 1, 2 * k) << "the plus then glyph " << d + 1;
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

namespace {

// An amount as the screens place it: its box on a card picture, in points of the card's device kind.
struct AmountBox {
    PixelRect box;
    std::vector<int> glyphs; // the glyph rows it is made of
};

// The amounts of goods the screens show: "+N" (a plus and digits) and the unlimited pack's "+999999...".
const std::vector<int> kPlusAndDigits = {kPlus, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<int> kUnlimited = {kPlus, 8, kDot};

// Widths of joined amounts: a plus and two digits, and a plus, six digits and three dots, with each glyph 10 points
// (24 on a tablet) after the one before in a cell of 18 (36) points.
int plusTwoDigits(bool tablet) { return tablet ? 36 + 2 * 24 : 18 + 2 * 10; }
int plusUnlimited(bool tablet) { return tablet ? 36 + 9 * 24 : 18 + 9 * 10; }

// The reward bubble (534 x 280 points, 267 x 140 on a phone) with 1 to 4 tubes (88 x 132, 44 x 66) centred on
// spacing x k, tops at 80 (40), each "+N" under it nudged left by 10 (5).
std::vector<AmountBox> bubbleAmounts(bool tablet)
{
    double width = tablet ? 534 : 267, itemY = tablet ? 80 : 40, tubeW = tablet ? 88 : 44, tubeH = tablet ? 132 : 66;
    double amountW = plusTwoDigits(tablet), amountH = tablet ? 56 : 28, nudge = tablet ? 10 : 5;
    std::vector<AmountBox> boxes;
    for (int n = 1; n <= 4; ++n) {
        double spacing = std::round(width / (n + 1));
        for (int i = 1; i <= n; ++i) {
            double itemX = spacing * i - std::round(tubeW / 2);
            boxes.push_back({{int(std::trunc(itemX + tubeW / 2 - amountW / 2 - nudge)), int(itemY + tubeH),
                                 int(amountW), int(amountH)},
                kPlusAndDigits});
        }
    }
    return boxes;
}

// The buy button (556 x 258, 278 x 129): 1 to 4 tubes from x0 = width / (n + 1) - 13 (6.5) on, x0 + 6 (3) apart,
// tops at 60 (30), each "+N" centred under its tube, moved 10 (5) left and 5 up into it; and the unlimited pack's
// rack (168 x 132, 84 x 66) centred on x0 of one item with "+999999..." under it likewise.
std::vector<AmountBox> buyButtonAmounts(bool tablet)
{
    double width = tablet ? 556 : 278, y = tablet ? 60 : 30, tubeW = tablet ? 88 : 44, tubeH = tablet ? 132 : 66;
    double amountH = tablet ? 56 : 28, shift = tablet ? -10 : -5;
    std::vector<AmountBox> boxes;
    for (int n = 1; n <= 4; ++n) {
        double x0 = std::trunc(width / (n + 1) - (tablet ? 13 : 6.5)), step = x0 + (tablet ? 6 : 3);
        for (int i = 0; i < n; ++i) {
            double x = x0 + i * step, amountW = plusTwoDigits(tablet);
            boxes.push_back({{int(std::trunc(x + (tubeW - amountW) / 2 + shift)), int(std::trunc(y + tubeH - 5)),
                                 int(amountW), int(amountH)},
                kPlusAndDigits});
        }
    }
    double x0 = std::trunc(width / 2 - (tablet ? 13 : 6.5)), rackW = tablet ? 168 : 84, amountW = plusUnlimited(tablet);
    double left = std::trunc(x0 - rackW / 2);
    boxes.push_back({{int(std::trunc(left + rackW / 2 - amountW / 2 + shift)), int(std::trunc(y + tubeH - 5)),
                         int(amountW), int(amountH)},
        kUnlimited});
    return boxes;
}

// The offer screen's goods panel (600 x 300, 276 x 150) with 1 to 4 tubes, i x step apart (step = width / (n + 1)),
// tops at 80 (43), each "+N" centred under its tube and 2 points below it.
std::vector<AmountBox> offerPanelAmounts(bool tablet)
{
    double width = tablet ? 600 : 276, itemY = tablet ? 80 : 43, tubeW = tablet ? 88 : 44, tubeH = tablet ? 132 : 66;
    double amountW = plusTwoDigits(tablet), amountH = tablet ? 56 : 28;
    std::vector<AmountBox> boxes;
    for (int n = 1; n <= 4; ++n) {
        int step = int(width / (n + 1));
        for (int i = 1; i <= n; ++i) {
            double itemX = i * step - std::trunc(tubeW / 2);
            boxes.push_back({{int(std::trunc(itemX + (tubeW - amountW) * 0.5)), int(std::trunc(itemY + tubeH + 2)),
                                 int(amountW), int(amountH)},
                kPlusAndDigits});
        }
    }
    return boxes;
}

// An offer-wall offer's reward on its card, in the card's points: the item (88 x 132, 44 x 66) at the layout's
// "offeredItem" moved 15 right and 15 down, its "+N" left of it, its top at the item's middle less 10.
std::vector<AmountBox> offerCardAmounts(bool tablet)
{
    std::ifstream f(kStoreBundle / "Layout" / (tablet ? "AppCircleOfferViewIpad.json" : "AppCircleOfferView.json"));
    nlohmann::json layout = nlohmann::json::parse(f, nullptr, false);
    if (!layout.is_object() || !layout["images"].contains("offeredItemCard"))
        return {{{-1000, -1000, 1, 1}, kPlusAndDigits}}; // fails: no card to stand on
    std::vector<double> card = layout["images"]["offeredItemCard"]["frame"], item = layout["zones"]["offeredItem"];
    double itemX = item[0] + 15, itemY = item[1] + 15, itemH = tablet ? 132 : 66, amountW = plusTwoDigits(tablet);
    return {{{int(itemX - amountW - card[0]), int(itemY + itemH * 0.5 - 10 - card[1]), int(amountW), tablet ? 56 : 28},
        kPlusAndDigits}};
}

TEST(StoreArt, AmountsReadOnTheirCards)
{
    // Each amount lies on its card, and its ink (the mean colour of a glyph's solid pixels, for every glyph it is
    // made of) against the mean colour of the card under the amount's box reaches 4.5:1, as a text does against
    // what lies behind it.
    struct Card {
        const char* picture;
        const char* strip;
        int pixelsPerPoint;
        std::vector<AmountBox> amounts;
    };
    const Card cards[] = {
        {"bubbleBigIpad.png", "percents-forRaisingIpad.png", 1, bubbleAmounts(true)},
        {"bubbleBig.png", "percents-forRaising.png", 1, bubbleAmounts(false)},
        {"bubbleBig@2x.png", "percents-forRaising@2x.png", 2, bubbleAmounts(false)},
        {"buttonBuyIpad.png", "percents-forRaisingIpad.png", 1, buyButtonAmounts(true)},
        {"buttonBuy.png", "percents-forRaising.png", 1, buyButtonAmounts(false)},
        {"buttonBuy@2x.png", "percents-forRaising@2x.png", 2, buyButtonAmounts(false)},
        {"AppCircleReward-backgorundBiggerIpad.png", "percents-forRaisingIpad.png", 1, offerPanelAmounts(true)},
        {"AppCircleReward-backgorundBigger.png", "percents-forRaising.png", 1, offerPanelAmounts(false)},
        {"AppCircleReward-backgorundBigger@2x.png", "percents-forRaising@2x.png", 2, offerPanelAmounts(false)},
        {"offerRewardCardIpad.png", "percents-forRaisingIpad.png", 1, offerCardAmounts(true)},
        {"offerRewardCard.png", "percents-forRaising.png", 1, offerCardAmounts(false)},
        {"offerRewardCard@2x.png", "percents-forRaising@2x.png", 2, offerCardAmounts(false)},
    };
    for (const Card& c : cards) {
        SCOPED_TRACE(c.picture);
        const Strip* s = nullptr;
        for (const Strip& candidate : kStrips)
            if (std::string(candidate.name) == c.strip)
                s = &candidate;
        ASSERT_NE(s, nullptr);
        CutStrip strip = cut(*s);
        Pixels card = decodePixels(kStoreBundle / c.picture);
        ASSERT_FALSE(strip.pixels.empty() || card.empty());
        int k = strip.k();
        auto inkOfGlyph = [&](int g) {
            return meanColour(strip.pixels, {0, g * s->rowPitch * k, s->box * k, s->height * k}, 128);
        };
        for (const AmountBox& a : c.amounts) {
            int p = c.pixelsPerPoint;
            PixelRect box{a.box.x * p, a.box.y * p, a.box.w * p, a.box.h * p};
            int off = 0;
            for (int y = box.y; y < box.y + box.h; ++y)
                for (int x = box.x; x < box.x + box.w; ++x)
                    off += x < 0 || y < 0 || x >= card.width || y >= card.height || card.at(x, y)[3] < 255;
            EXPECT_EQ(off, 0) << "pixels of the amount at (" << a.box.x << ", " << a.box.y << ") off the card";
            Colour under = meanColour(card, box);
            int worst = a.glyphs.front();
            for (int g : a.glyphs)
                if (contrastRatio(inkOfGlyph(g), under) < contrastRatio(inkOfGlyph(worst), under))
                    worst = g;
            Colour ink = inkOfGlyph(worst);
            EXPECT_GE(contrastRatio(ink, under), 4.5)
                << "glyph " << worst + 1 << " (ink " << ink.r << ", " << ink.g << ", " << ink.b << ") on the card at ("
                << a.box.x << ", " << a.box.y << ") (" << under.r << ", " << under.g << ", " << under.b << ")";
        }
    }
}

} // namespace
