// The store's and the rewards' images: the tube pictures of the goods, the all-tubes picture, the glyph
// strip that amounts are built from, the buy button with its price badge, the plus sign, the reward
// bubble with its "free" ribbon, the offer screen's panel, and the apps grid's gift, mail and check icons.
#include "Draw.h"
#include "ImageKit.h"
#include "LabStage.h"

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
// row is 50 points apart; a glyph stands in an 18 x 28 point box (the wide one 21), centred in it.
//
// Numbers are joined with a fixed overlap of 8 points (a sign after a number with 4), so a glyph's ink,
// outline included, keeps to the middle 10 points of its box: neighbours then meet outline to outline
// and never cover each other's fill. The digits are drawn condensed to keep their height in that width.
void glyphStrip(cairo_t* cr)
{
    static const char* glyphs[15] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", "%", "+", "-", "\xc3\x97"};
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double outline = 2.4;
    for (int g = 0; g < 15; ++g) {
        double boxW = g == 11 ? 21 : 18, top = g * 50.0;
        double inkW = g == 11 ? 19 : 10;
        // Digits at 24, narrowed to the ink width; the signs keep their shape and shrink to it instead.
        double size = 24;
        cairo_text_extents_t e;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, glyphs[g], &e);
        double squeeze = std::min(1.0, (inkW - outline) / std::max(1.0, e.width));
        if (g >= 12) {
            size *= squeeze;
            squeeze = 1;
            cairo_set_font_size(cr, size);
            cairo_text_extents(cr, glyphs[g], &e);
        }
        double baseline = g == 10 ? top + 25 : top + 14 + 0.36 * size;
        cairo_save(cr);
        cairo_translate(cr, boxW / 2, 0);
        cairo_scale(cr, squeeze, 1);
        double x = -e.width / 2 - e.x_bearing;
        // A dark outline, then a warm white fill.
        cairo_move_to(cr, x, baseline);
        cairo_text_path(cr, glyphs[g]);
        cairo_restore(cr);
        // The path is taken condensed; the outline is stroked unscaled, so it is as thick on every glyph.
        rgb(cr, kOutline);
        cairo_set_line_width(cr, outline);
        cairo_stroke_preserve(cr);
        verticalGradient(cr, top + 4, top + 26, 0xffffff, 0xffe27a);
        cairo_fill(cr);
    }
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
    verticalGradient(cr, 2, 138, 0xffffff, 0xe9f6ff);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    ellipse(cr, 140, 18, 100, 8);
    rgb(cr, 0xd8ecf8, 0.6);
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

// The offer screen's panel for the goods of a pack, 300 x 150: a band for "Download and get:" on top.
void offerPanel(cairo_t* cr)
{
    roundRect(cr, 2, 2, 296, 146, 16);
    verticalGradient(cr, 2, 148, 0xfffaf0, 0xffe9b8);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
    cairo_save(cr);
    roundRect(cr, 2, 2, 296, 146, 16);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, 300, 38);
    // Dark enough for the white line of text on it.
    verticalGradient(cr, 0, 38, 0x2f8088, 0x1f5e64);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 38);
    cairo_line_to(cr, 300, 38);
    strokeLine(cr, kOutline, 2);
    cairo_restore(cr);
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
    sink.phone("percents-forRaising", 21, 728, 21, glyphStrip);
    sink.render("percents-forRaisingIpad.png", 42, 1456, 21, glyphStrip);

    sink.phoneAndTablet("buttonBuy", 278, 129, 556, 258, 278, buyButton);
    sink.phoneAndTablet("badge", 84, 48, 168, 96, 84, priceBadge);
    sink.phoneAndTablet("bubbleBig", 267, 140, 534, 280, 267, rewardBubble);
    sink.phoneAndTablet("free", 110, 30, 220, 60, 110, freeRibbon);
    sink.phoneAndTablet("AppCircleReward-backgorundBigger", 300, 150, 600, 300, 300, offerPanel);

    // The apps grid's gift button, its tell-a-friend twin and the installed check mark (one size for both).
    sink.phone("gift", 40, 40, 100, giftIcon);
    sink.phone("mail", 40, 40, 100, mailIcon);
    sink.phone("check25", 25, 25, 100, checkIcon);
}
