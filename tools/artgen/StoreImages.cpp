// The store's and the rewards' images: the tube pictures of the goods, the all-tubes picture, the glyph
// strip that amounts are built from, the buy button with its price badge, the plus sign, the reward
// bubble with its "free" ribbon, the offer screen's panel, and the apps grid's gift, mail and check icons.
#include "Draw.h"
#include "ImageKit.h"
#include "LabStage.h"
#include "ScreenLayouts.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace draw;

namespace {

// ------------------------------------------------------------------------------------------------ goods

// A stoppered test tube full of one colour, leaning a little, in a 44 x 66 box.
void goodsTube(cairo_t* cr, unsigned color)
{
    cairo_save(cr);
    cairo_translate(cr, 22, 34);
    cairo_rotate(cr, 0.18);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto body = [cr] {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, -10, -20);
        cairo_line_to(cr, -10, 17);
        cairo_arc_negative(cr, 0, 17, 10, kPi, 0);
        cairo_line_to(cr, 10, -20);
        cairo_close_path(cr);
    };
    body();
    rgb(cr, 0xe4f3f8);
    cairo_fill(cr);
    cairo_save(cr);
    body();
    cairo_clip(cr);
    cairo_rectangle(cr, -20, -8, 40, 40);
    rgb(cr, color);
    cairo_fill(cr);
    ellipse(cr, 0, -8, 10, 2);
    rgb(cr, mixColor(color, 0xffffff, 0.5));
    cairo_fill(cr);
    for (auto b : {std::array<double, 3>{-3, 10, 2.2}, {4, 3, 1.6}, {-1, 18, 1.4}}) {
        ellipse(cr, b[0], b[1], b[2], b[2]);
        rgb(cr, 0xffffff, 0.7);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_rectangle(cr, -7, -16, 3, 30);
    rgb(cr, 0xffffff, 0.85);
    cairo_fill(cr);
    body();
    strokeLine(cr, kOutline, 2);
    // Rim and cork.
    roundRect(cr, -12.5, -23, 25, 5, 2);
    fillLine(cr, 0xe4f3f8, 1.8);
    cairo_move_to(cr, -8, -23);
    cairo_line_to(cr, -9, -31);
    cairo_line_to(cr, 9, -31);
    cairo_line_to(cr, 8, -23);
    cairo_close_path(cr);
    fillLine(cr, 0xc9955a, 1.8);
    cairo_restore(cr);
}

// The four tubes side by side in a little rack, in an 84 x 66 box.
void allTubes(cairo_t* cr)
{
    roundRect(cr, 4, 50, 76, 10, 3);
    fillLine(cr, 0x9a6840, 1.8);
    for (int i = 0; i < 4; ++i) {
        cairo_save(cr);
        cairo_translate(cr, -3.2 + i * 18, 4);
        cairo_scale(cr, 0.78, 0.78);
        cairo_translate(cr, 22, 34);
        cairo_rotate(cr, -0.18); // upright in the rack
        cairo_translate(cr, -22, -34);
        goodsTube(cr, lab::tubeColors[size_t(i)]);
        cairo_restore(cr);
    }
    roundRect(cr, 1, 56, 82, 8, 3);
    fillLine(cr, 0xb07a4c, 1.8);
}

// A fat green plus, in a 20 x 20 box.
void plusSign(cairo_t* cr)
{
    cairo_move_to(cr, 7, 1.5);
    cairo_line_to(cr, 13, 1.5);
    cairo_line_to(cr, 13, 7);
    cairo_line_to(cr, 18.5, 7);
    cairo_line_to(cr, 18.5, 13);
    cairo_line_to(cr, 13, 13);
    cairo_line_to(cr, 13, 18.5);
    cairo_line_to(cr, 7, 18.5);
    cairo_line_to(cr, 7, 13);
    cairo_line_to(cr, 1.5, 13);
    cairo_line_to(cr, 1.5, 7);
    cairo_line_to(cr, 7, 7);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillLine(cr, 0x62c44c, 1.6);
}

// ------------------------------------------------------------------------------------------------ glyphs

// Glyph rows of the number strip, from the top: 1..9, 0, a dot, a wide percent, plus, minus, times. Each
// row is 50 units apart; a glyph stands in an 18 x 28 unit cell (the wide one 21) at the row's top.
//
// Numbers are joined with a fixed overlap (8 points of a phone's 18-point cell, 12 pixels of a tablet's 36),
// so a glyph starts `advance` units after the one before (10 on a phone, 12 on a tablet); a sign after a
// number overlaps it by 4 points (pixels on a tablet), so it starts `signAdvance` units after the number's last
// digit (14, or 16). Each glyph's ink keeps 1.6 units clear of its neighbours; the plus stands at the left of its
// cell, so that the digit after it begins well clear of it, and the times sign likewise follows the number at the
// digits' gap. All ink lies between rows 6 and 22 of the cell: a count over a tube button (its cell 15 units above
// the button) clears the button's face, and an amount under a picture (its cell 5 units up into it) clears the
// picture.
//
// The ink is a solid dark brown without an outline: amounts stand on light cards (the buy button, the reward
// bubble, the offer panel, the lab's drawer fronts), and a one-point outline round a light fill turns to mush on a
// phone's screen.
void glyphStrip(cairo_t* cr, double advance, double signAdvance)
{
    static const char* digits[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    // The digits' ink keeps half a unit inside rows 6 to 22, so that their anti-aliased edges stay there too.
    const double gap = 1.6, inkTop = 6.5, inkBottom = 21.5;
    const double digitInk = advance - gap;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 20);
    // One scale for every digit: a 0 fills the ink's width (the widest digit, a 4, takes a little of the gap),
    // and all share one height.
    cairo_text_extents_t zero{}, e{};
    cairo_text_extents(cr, "0", &zero);
    const double sx = digitInk / zero.width, sy = (inkBottom - inkTop) / zero.height;
    auto paint = [&](double rowTop) {
        verticalGradient(cr, rowTop + inkTop, rowTop + inkBottom, 0x5c3418, 0x2e1a0c);
        cairo_fill(cr);
    };
    // The text `s` scaled to (sx, sy), its ink centred on `cx` and spanning the digits' rows.
    auto text = [&](const char* str, double rowTop, double cx) {
        cairo_text_extents(cr, str, &e);
        cairo_save(cr);
        cairo_translate(cr, cx, rowTop + inkBottom);
        cairo_scale(cr, sx, sy);
        cairo_move_to(cr, -e.width / 2 - e.x_bearing, -(e.height + e.y_bearing));
        cairo_text_path(cr, str);
        cairo_restore(cr);
        paint(rowTop);
    };
    // A cross of two bars `thick` units thick whose arms reach `arm` units from (cx, cy), turned by `angle`.
    auto cross = [&](double rowTop, double cx, double cy, double arm, double thick, double angle) {
        const double h = thick / 2;
        const double corners[12][2] = {{-h, -arm}, {h, -arm}, {h, -h}, {arm, -h}, {arm, h}, {h, h}, {h, arm}, {-h, arm},
            {-h, h}, {-arm, h}, {-arm, -h}, {-h, -h}};
        cairo_save(cr);
        cairo_translate(cr, cx, rowTop + cy);
        cairo_rotate(cr, angle);
        cairo_move_to(cr, corners[0][0], corners[0][1]);
        for (const auto& c : corners)
            cairo_line_to(cr, c[0], c[1]);
        cairo_close_path(cr);
        cairo_restore(cr);
        paint(rowTop);
    };
    const double cellMiddle = 9, middle = (inkTop + inkBottom) / 2;
    for (int g = 0; g < 10; ++g)
        text(digits[g], g * 50.0, cellMiddle);
    // The dot sits on the digits' baseline, centred on a pixel of a phone's screen so that it is round there.
    const double dotRadius = 2.5;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cellMiddle - 0.5, 10 * 50.0 + inkBottom - dotRadius + 0.5, dotRadius, 0, 2 * kPi);
    paint(10 * 50.0);
    // The wide sign, in its 21-unit cell.
    cairo_text_extents(cr, "%", &e);
    cairo_save(cr);
    cairo_translate(cr, 10.5, 11 * 50.0 + inkBottom);
    cairo_scale(cr, 19 / e.width, sy);
    cairo_move_to(cr, -e.width / 2 - e.x_bearing, -(e.height + e.y_bearing));
    cairo_text_path(cr, "%");
    cairo_restore(cr);
    paint(11 * 50.0);
    // The plus: bars 3 units thick, 11 across, on whole pixels of a phone's screen (so that it stays a plus there),
    // level with the digits' middle.
    const double plusArm = 5.5, plusThick = 3;
    cross(12 * 50.0, plusArm, middle + 0.5, plusArm, plusThick, 0);
    roundRect(cr, cellMiddle - 4, 13 * 50.0 + middle - 1.5, 8, 3, 1);
    paint(13 * 50.0);
    // Times, 9 units of ink across and thinner: after the last digit of a number, as clear of it as digits are
    // of each other (and inside its own cell).
    const double timesInk = 9, timesThick = 2.4, timesArm = timesInk / std::sqrt(2.0) - timesThick / 2;
    double timesLeft = std::max(0.5, cellMiddle + digitInk / 2 + gap - signAdvance);
    cross(14 * 50.0, timesLeft + timesInk / 2, middle, timesArm, timesThick, kPi / 4);
}

// ------------------------------------------------------------------------------------------------ store

// The buy button's picture, 278 x 129: a warm glossy panel that the goods and the price badge sit on.
void buyButton(cairo_t* cr)
{
    roundRect(cr, 2, 2, 274, 125, 22);
    verticalGradient(cr, 2, 127, 0xfff4b0, 0xffbf3a);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    roundRect(cr, 7, 7, 264, 115, 18);
    rgb(cr, 0xffffff, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    ellipse(cr, 139, 24, 118, 14);
    rgb(cr, 0xffffff, 0.35);
    cairo_fill(cr);
    // No decoration below the sheen: the goods and their amounts fill the panel up to its right edge.
}

// The price badge, 84 x 48: a red burst with a white ring, for a price label of 60 x 20 in its middle.
void priceBadge(cairo_t* cr)
{
    cairo_new_sub_path(cr);
    const int n = 18;
    for (int i = 0; i < 2 * n; ++i) {
        double a = i * kPi / n, k = i % 2 ? 0.86 : 1.0;
        double x = 42 + std::cos(a) * 40 * k, y = 24 + std::sin(a) * 22 * k;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    verticalGradient(cr, 2, 46, 0xf2564a, 0xc0241c);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    ellipse(cr, 42, 24, 31, 15.5);
    rgb(cr, 0xffffff, 0.85);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
}

// ------------------------------------------------------------------------------------------------ rewards

// The rewards bubble, 267 x 140: the goods stand at y 40 with their "+N" under them, down to y 134, so the
// body reaches the image's bottom and its tail points out of the left side instead.
void rewardBubble(cairo_t* cr)
{
    cairo_new_sub_path(cr);
    const double x = 15, y = 2, w = 250, h = 136, r = 24;
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_line_to(cr, x, 112);
    cairo_line_to(cr, 2, 128);
    cairo_line_to(cr, x, 94);
    cairo_close_path(cr);
    // Sky blue, light enough below that the amounts' dark ink reads on it.
    verticalGradient(cr, 2, 138, 0xc4e8ff, 0x8cc8f2);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    ellipse(cr, 140, 18, 100, 8);
    rgb(cr, 0xffffff, 0.35);
    cairo_fill(cr);
}

// The "free" ribbon, 110 x 30.
void freeRibbon(cairo_t* cr)
{
    for (double s : {-1.0, 1.0}) {
        double x = s < 0 ? 2 : 108;
        cairo_move_to(cr, x, 9);
        cairo_line_to(cr, x - s * 16, 9);
        cairo_line_to(cr, x - s * 16, 28);
        cairo_line_to(cr, x, 28);
        cairo_line_to(cr, x - s * 6, 18.5);
        cairo_close_path(cr);
        fillLine(cr, 0xa8201a, 1.6);
    }
    cairo_move_to(cr, 12, 2);
    cairo_curve_to(cr, 40, 6, 70, 6, 98, 2);
    cairo_line_to(cr, 98, 24);
    cairo_curve_to(cr, 70, 28, 40, 28, 12, 24);
    cairo_close_path(cr);
    verticalGradient(cr, 2, 28, 0xf2564a, 0xd2343a);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    text(cr, "FREE!", 55, 20.5, 15, true, 0xffffff);
}

// The offer screen's panel for the goods of a pack, w x 150 units: a band for "Download and get:" on top.
DrawFn offerPanel(double w)
{
    return [w](cairo_t* cr) {
        roundRect(cr, 2, 2, w - 4, 146, 16);
        verticalGradient(cr, 2, 148, 0xfffaf0, 0xffe9b8);
        cairo_fill_preserve(cr);
        rgb(cr, kOutline);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
        cairo_save(cr);
        roundRect(cr, 2, 2, w - 4, 146, 16);
        cairo_clip(cr);
        cairo_rectangle(cr, 0, 0, w, 38);
        // Dark enough for the white line of text on it.
        verticalGradient(cr, 0, 38, 0x2f8088, 0x1f5e64);
        cairo_fill(cr);
        cairo_move_to(cr, 0, 38);
        cairo_line_to(cr, w, 38);
        strokeLine(cr, kOutline, 2);
        cairo_restore(cr);
    };
}

// The card behind an offer-wall offer's reward, w x h units: the goods panel's cream body alone.
DrawFn offerRewardCard(double w, double h)
{
    return [w, h](cairo_t* cr) {
        roundRect(cr, 2, 2, w - 4, h - 4, 14);
        verticalGradient(cr, 2, h - 2, 0xfffaf0, 0xffe9b8);
        cairo_fill_preserve(cr);
        rgb(cr, kOutline);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
    };
}

// ------------------------------------------------------------------------------------------------ apps grid

void giftIcon(cairo_t* cr)
{
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    roundRect(cr, 14, 44, 72, 50, 4);
    fillLine(cr, 0xd2343a, 3);
    roundRect(cr, 8, 30, 84, 18, 4);
    fillLine(cr, 0xe8453a, 3);
    cairo_rectangle(cr, 43, 30, 14, 64);
    fillLine(cr, 0xffd23f, 2.4);
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, 50, 30);
        cairo_curve_to(cr, 50 + s * 10, 6, 50 + s * 34, 8, 50 + s * 26, 24);
        cairo_curve_to(cr, 50 + s * 20, 32, 50 + s * 6, 30, 50, 30);
        cairo_close_path(cr);
        fillLine(cr, 0xffd23f, 2.4);
    }
}

void mailIcon(cairo_t* cr)
{
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    roundRect(cr, 8, 22, 84, 58, 6);
    fillLine(cr, 0xffffff, 3);
    cairo_move_to(cr, 10, 25);
    cairo_line_to(cr, 50, 56);
    cairo_line_to(cr, 90, 25);
    strokeLine(cr, kOutline, 3);
    cairo_move_to(cr, 10, 78);
    cairo_line_to(cr, 40, 50);
    cairo_move_to(cr, 90, 78);
    cairo_line_to(cr, 60, 50);
    strokeLine(cr, 0x9aa3a8, 2);
    ellipse(cr, 50, 66, 7, 7);
    fillLine(cr, 0xd2343a, 1.8);
}

void checkIcon(cairo_t* cr)
{
    ellipse(cr, 50, 50, 44, 44);
    verticalGradient(cr, 6, 94, 0x7ad86a, 0x3a9a2f);
    cairo_fill_preserve(cr);
    rgb(cr, 0xffffff);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_move_to(cr, 28, 52);
    cairo_line_to(cr, 44, 68);
    cairo_line_to(cr, 73, 34);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    strokeLine(cr, 0xffffff, 11);
}

} // namespace

void storeImages(ImageSink& sink)
{
    // Goods: one tube of each colour (phone 44 x 66, tablet twice), and all four together.
    for (int c = 0; c < 4; ++c) {
        unsigned color = lab::tubeColors[size_t(c)];
        sink.phoneAndTablet(lab::colorNames[size_t(c)], 44, 66, 88, 132, 44,
            [color](cairo_t* cr) { goodsTube(cr, color); });
    }
    sink.phoneAndTablet("allTubes", 84, 66, 168, 132, 84, allTubes);
    sink.phoneAndTablet("plusSign", 20, 20, 40, 40, 20, plusSign);

    // The glyph strip: 15 rows of 50 points on phones, 100 on the tablet (whose screen has scale 1).
    sink.phone("percents-forRaising", 21, 728, 21, [](cairo_t* cr) { glyphStrip(cr, 10, 14); });
    sink.render("percents-forRaisingIpad.png", 42, 1456, 21, [](cairo_t* cr) { glyphStrip(cr, 12, 16); });

    sink.phoneAndTablet("buttonBuy", 278, 129, 556, 258, 278, buyButton);
    sink.phoneAndTablet("badge", 84, 48, 168, 96, 84, priceBadge);
    sink.phoneAndTablet("bubbleBig", 267, 140, 534, 280, 267, rewardBubble);
    sink.phoneAndTablet("free", 110, 30, 220, 60, 110, freeRibbon);
    // The goods' panel of the offer screen, at the widths its layouts give it (the tablet's is drawn at 2x).
    using screens::kOfferGoodsPhone, screens::kOfferGoodsTablet;
    sink.phone("AppCircleReward-backgorundBigger", int(kOfferGoodsPhone.w), int(kOfferGoodsPhone.h), kOfferGoodsPhone.w,
        offerPanel(kOfferGoodsPhone.w));
    sink.render("AppCircleReward-backgorundBiggerIpad.png", int(kOfferGoodsTablet.w), int(kOfferGoodsTablet.h),
        kOfferGoodsTablet.w / 2, offerPanel(kOfferGoodsTablet.w / 2));
    using screens::kOfferRewardCardPhone, screens::kOfferRewardCardTablet;
    sink.phone("offerRewardCard", int(kOfferRewardCardPhone.w), int(kOfferRewardCardPhone.h), kOfferRewardCardPhone.w,
        offerRewardCard(kOfferRewardCardPhone.w, kOfferRewardCardPhone.h));
    sink.render("offerRewardCardIpad.png", int(kOfferRewardCardTablet.w), int(kOfferRewardCardTablet.h),
        kOfferRewardCardTablet.w / 2, offerRewardCard(kOfferRewardCardTablet.w / 2, kOfferRewardCardTablet.h / 2));

    // The apps grid's gift button, its tell-a-friend twin and the installed check mark (one size for both).
    sink.phone("gift", 40, 40, 100, giftIcon);
    sink.phone("mail", 40, 40, 100, mailIcon);
    sink.phone("check25", 25, 25, 100, checkIcon);
}
