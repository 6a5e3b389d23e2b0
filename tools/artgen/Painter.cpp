#include "Painter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLine = 2.0; // outline width in stage units

// Palette
constexpr unsigned kOutline = 0x3a2415, kFur = 0xd69b5a, kFurDark = 0xa96a35, kEar = 0x7b4a2c, kCream = 0xf7e6c6,
                   kNose = 0x2a1c16, kMouth = 0x7a2230, kTongue = 0xec7484, kCollar = 0xd2343a, kTag = 0xf2c230,
                   kBlush = 0xf0a08a;
constexpr unsigned kChair = 0x2f7f86, kChairDark = 0x215c61, kChairLight = 0x45a0a8, kWood = 0x7a4b2a,
                   kWoodLight = 0x9a6840;
constexpr unsigned kPaper = 0xf2eedf, kInk = 0x4a4a4a, kPhone = 0xc9372f, kPhoneDark = 0x8e241f;

void rgb(cairo_t* cr, unsigned c, double a = 1.0)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, a);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

// Fills the current path and outlines it.
void fillLine(cairo_t* cr, unsigned fill, double width = kLine, double alpha = 1.0)
{
    rgb(cr, fill, alpha);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void strokeLine(cairo_t* cr, unsigned color, double width)
{
    rgb(cr, color);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// A limb: a thick round-capped segment with an outline.
void capsule(cairo_t* cr, double x1, double y1, double x2, double y2, double w, unsigned fill)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, w + 2 * kLine);
    cairo_stroke(cr);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    rgb(cr, fill);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
}

struct Pt {
    double x, y;
};

Pt rotateAround(Pt p, Pt c, double a)
{
    double s = std::sin(a), co = std::cos(a);
    return {c.x + (p.x - c.x) * co - (p.y - c.y) * s, c.y + (p.x - c.x) * s + (p.y - c.y) * co};
}

// Two-bone reach from the shoulder to the paw; bend chooses the side the elbow points to.
Pt elbowFor(Pt s, Pt& paw, double bend)
{
    double dx = paw.x - s.x, dy = paw.y - s.y;
    double d = std::hypot(dx, dy);
    double maxReach = stage::upperArm + stage::foreArm - 0.5;
    if (d > maxReach) {
        paw = {s.x + dx / d * maxReach, s.y + dy / d * maxReach};
        d = maxReach;
    }
    d = std::max(d, 8.0);
    double l1 = stage::upperArm, l2 = stage::foreArm;
    double c = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0, 1.0);
    double a = std::acos(c);
    double th = std::atan2(dy, dx) + bend * a;
    Pt e{s.x + l1 * std::cos(th), s.y + l1 * std::sin(th)};
    // An elbow never crosses the middle of the chest: bend the other way (arms hugging the tummy).
    const double inner = 12;
    if ((s.x < stage::hipX && e.x > stage::hipX - inner) || (s.x > stage::hipX && e.x < stage::hipX + inner)) {
        th = std::atan2(dy, dx) - bend * a;
        e = {s.x + l1 * std::cos(th), s.y + l1 * std::sin(th)};
    }
    return e;
}

// Text centred on x; with a halo, a white rim keeps it readable over any background.
void text(cairo_t* cr, const char* s, double x, double y, double size, bool bold, unsigned color,
          double halo = 0)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
    if (halo > 0) {
        cairo_text_path(cr, s);
        rgb(cr, 0xffffff);
        cairo_set_line_width(cr, halo);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
    }
    rgb(cr, color);
    cairo_show_text(cr, s);
}

// ---------------------------------------------------------------------------------------------- room

void drawRoom(cairo_t* cr)
{
    // Wall with soft stripes, a chair rail and panelling below it.
    rgb(cr, 0xf0ddb5);
    cairo_rectangle(cr, -400, -400, 1200, 1200);
    cairo_fill(cr);
    for (int x = -400; x < 800; x += 24) {
        rgb(cr, 0xe8d2a6);
        cairo_rectangle(cr, x, -400, 9, 640);
        cairo_fill(cr);
    }
    rgb(cr, 0xd9b98a);
    cairo_rectangle(cr, -400, 236, 1200, 112);
    cairo_fill(cr);
    for (int x = -396; x < 800; x += 60) {
        roundRect(cr, x + 6, 250, 48, 84, 4);
        rgb(cr, 0xcfae7e);
        cairo_fill_preserve(cr);
        rgb(cr, 0xbf9868);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    rgb(cr, 0xb4875a);
    cairo_rectangle(cr, -400, 232, 1200, 7);
    cairo_fill(cr);
    // Baseboard and a wooden floor.
    rgb(cr, 0x8a5c36);
    cairo_rectangle(cr, -400, 344, 1200, 12);
    cairo_fill(cr);
    rgb(cr, 0xa8734a);
    cairo_rectangle(cr, -400, 356, 1200, 800);
    cairo_fill(cr);
    rgb(cr, 0x95633d);
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i < 12; ++i) {
        double y = 356 + i * 15 + i * i * 1.2;
        cairo_move_to(cr, -400, y);
        cairo_line_to(cr, 800, y);
        cairo_stroke(cr);
        for (int k = -5; k < 12; ++k) {
            double x = k * 70 + (i % 2) * 35;
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x, y + 15 + i * 2.4);
            cairo_stroke(cr);
        }
    }
    // A rug under the armchair.
    ellipse(cr, 168, 410, 176, 44);
    rgb(cr, 0xe2b35c);
    cairo_fill(cr);
    ellipse(cr, 168, 410, 166, 38);
    rgb(cr, 0x9c3d4a);
    cairo_fill(cr);
    ellipse(cr, 168, 410, 130, 26);
    rgb(cr, 0xe2b35c, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Floor lamp on the left, with a warm glow.
    cairo_pattern_t* glow = cairo_pattern_create_radial(26, 140, 4, 26, 140, 120);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.7, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.7, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, 26, 140, 120, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    capsule(cr, 26, 150, 26, 352, 4, 0x5a4632);
    ellipse(cr, 26, 354, 18, 5);
    fillLine(cr, 0x5a4632);
    cairo_move_to(cr, 6, 152);
    cairo_line_to(cr, 46, 152);
    cairo_line_to(cr, 38, 112);
    cairo_line_to(cr, 14, 112);
    cairo_close_path(cr);
    fillLine(cr, 0xf6d77a);
}

void drawChair(cairo_t* cr)
{
    // Back with tufting.
    cairo_move_to(cr, 58, 335);
    cairo_line_to(cr, 58, 210);
    cairo_curve_to(cr, 58, 160, 100, 168, 160, 166);
    cairo_curve_to(cr, 220, 168, 262, 160, 262, 210);
    cairo_line_to(cr, 262, 335);
    cairo_close_path(cr);
    fillLine(cr, kChair);
    cairo_move_to(cr, 76, 330);
    cairo_line_to(cr, 76, 214);
    cairo_curve_to(cr, 76, 186, 110, 184, 160, 183);
    cairo_curve_to(cr, 210, 184, 244, 186, 244, 214);
    cairo_line_to(cr, 244, 330);
    rgb(cr, kChairDark, 0.5);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            double x = 100 + c * 40 + (r % 2) * 20 - 10, y = 200 + r * 34;
            if (x < 84 || x > 236)
                continue;
            ellipse(cr, x, y, 2.6, 2.6);
            rgb(cr, kChairDark);
            cairo_fill(cr);
        }
    // Seat cushion and the skirt.
    roundRect(cr, 66, 296, 188, 50, 14);
    fillLine(cr, kChairLight);
    cairo_move_to(cr, 60, 340);
    cairo_line_to(cr, 260, 340);
    cairo_line_to(cr, 258, 386);
    cairo_line_to(cr, 62, 386);
    cairo_close_path(cr);
    fillLine(cr, kChair);
    rgb(cr, kChairDark);
    cairo_set_line_width(cr, 1.5);
    for (int x = 70; x < 256; x += 14) {
        cairo_move_to(cr, x, 372);
        cairo_line_to(cr, x + 7, 386);
        cairo_stroke(cr);
    }
    // Feet.
    for (double x : {70.0, 250.0}) {
        cairo_move_to(cr, x - 6, 386);
        cairo_line_to(cr, x + 6, 386);
        cairo_line_to(cr, x + 3, 402);
        cairo_line_to(cr, x - 3, 402);
        cairo_close_path(cr);
        fillLine(cr, kWood, 1.5);
    }
    // Armrests: a rolled top over a block.
    for (int side = 0; side < 2; ++side) {
        double x = side == 0 ? 42 : 218;
        roundRect(cr, x, 262, 60, 100, 10);
        fillLine(cr, kChair);
        ellipse(cr, x + 30, 264, 32, 14);
        fillLine(cr, kChairLight);
        ellipse(cr, x + (side == 0 ? 12 : 48), 266, 9, 7);
        rgb(cr, kChairDark, 0.35);
        cairo_fill(cr);
    }
}

void drawPicture(cairo_t* cr, const Pose& p)
{
    const Rect& r = stage::picture;
    // The nail stays on the wall; a pale patch shows where the frame hung when it is gone.
    if (p.picFall > 0 || p.picAlpha < 1) {
        roundRect(cr, r.x + 2, r.y + 2, r.w - 4, r.h - 4, 3);
        rgb(cr, 0xf6e7c8, 0.9);
        cairo_fill(cr);
    }
    ellipse(cr, stage::nailX, stage::nailY, 2.2, 2.2);
    rgb(cr, 0x555555);
    cairo_fill(cr);
    if (p.picFall >= 1 || p.picAlpha <= 0.01)
        return;

    cairo_save(cr);
    double fall = std::max(0.0, (double)p.picFall);
    cairo_translate(cr, stage::nailX + fall * 20, stage::nailY + fall * fall * 300);
    // Positive angles swing the bottom of the frame to the right.
    cairo_rotate(cr, -p.picAngle * kPi / 180.0 * 0.75 - fall * 0.6);
    cairo_push_group(cr);
    double x = r.x - stage::nailX, y = r.y - stage::nailY, w = r.w, h = r.h;
    // String to the nail.
    if (fall == 0) {
        cairo_move_to(cr, x + 10, y + 8);
        cairo_line_to(cr, 0, 0);
        cairo_line_to(cr, x + w - 10, y + 8);
        strokeLine(cr, 0x6b5a44, 1.0);
    }
    roundRect(cr, x, y, w, h, 3);
    fillLine(cr, 0xb07a2c);
    roundRect(cr, x + 7, y + 7, w - 14, h - 14, 1);
    fillLine(cr, 0x9fd4ef, 1.2);
    // The painting: a sunny hill with a bone-shaped cloud and a little tree.
    cairo_save(cr);
    roundRect(cr, x + 7, y + 7, w - 14, h - 14, 1);
    cairo_clip(cr);
    ellipse(cr, x + w * 0.72, y + h * 0.3, 8, 8);
    rgb(cr, 0xffd34d);
    cairo_fill(cr);
    ellipse(cr, x + w * 0.3, y + h * 1.0, w * 0.65, h * 0.42);
    rgb(cr, 0x6cbf5a);
    cairo_fill(cr);
    ellipse(cr, x + w * 0.85, y + h * 1.05, w * 0.5, h * 0.35);
    rgb(cr, 0x4fa34a);
    cairo_fill(cr);
    capsule(cr, x + w * 0.32, y + h * 0.62, x + w * 0.32, y + h * 0.72, 2.5, 0x7a4b2a);
    ellipse(cr, x + w * 0.32, y + h * 0.56, 8, 9);
    fillLine(cr, 0x3f8f3c, 1.0);
    // bone cloud
    double bx = x + w * 0.38, by = y + h * 0.22;
    rgb(cr, 0xffffff);
    cairo_rectangle(cr, bx - 9, by - 2.5, 18, 5);
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        ellipse(cr, bx + (i < 2 ? -9 : 9), by + (i % 2 ? -3 : 3), 3.5, 3.5);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // glass sheen
    cairo_move_to(cr, x + 12, y + h - 14);
    cairo_line_to(cr, x + w - 24, y + 12);
    cairo_line_to(cr, x + w - 14, y + 12);
    cairo_line_to(cr, x + 22, y + h - 14);
    cairo_close_path(cr);
    rgb(cr, 0xffffff, 0.25);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::clamp((double)p.picAlpha, 0.0, 1.0));
    cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double r, unsigned color)
{
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        double a = -kPi / 2 + i * kPi / 5, rr = i % 2 ? r * 0.45 : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
    fillLine(cr, color, 1.2);
}

void drawShards(cairo_t* cr, const Pose& p)
{
    if (p.shards <= 0)
        return;
    double t = std::min(1.0, (double)p.shards);
    // The crash happens behind the right armrest; splinters of glass and frame fly out.
    if (p.shards < 0.6) {
        double s = 1.0 - p.shards / 0.6;
        star(cr, 252, 318, 34 * (0.6 + 0.6 * s), 0xfff3a0);
        text(cr, "CRASH!", 250, 286 - 20 * s, 15, true, 0xc9372f, 3);
    }
    unsigned seed = 7;
    for (int i = 0; i < 14; ++i) {
        seed = seed * 1103515245u + 12345u;
        double a = -kPi * (0.1 + 0.8 * ((seed >> 8) % 1000) / 1000.0);
        seed = seed * 1103515245u + 12345u;
        double v = 40 + 60 * ((seed >> 8) % 1000) / 1000.0;
        double x = 250 + std::cos(a) * v * t * 1.2;
        double y = 330 + std::sin(a) * v * t + 260 * t * t * 0.5;
        y = std::min(y, 372.0 + (i % 5) * 6);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 5, y + 2);
        cairo_line_to(cr, x + 1, y + 6);
        cairo_close_path(cr);
        if (i % 3 == 0)
            fillLine(cr, 0xb07a2c, 1.0);
        else
            fillLine(cr, 0xcfeeff, 1.0);
    }
}

// ---------------------------------------------------------------------------------------------- props

void drawTable(cairo_t* cr)
{
    const Rect& t = stage::table;
    for (double x : {t.x + 6, t.x + t.w - 8}) {
        cairo_rectangle(cr, x, t.y + 6, 5, t.h - 6);
        fillLine(cr, kWood, 1.5);
    }
    cairo_rectangle(cr, t.x + 4, t.y + 44, t.w - 6, 5);
    fillLine(cr, kWood, 1.5);
    roundRect(cr, t.x - 2, t.y, t.w + 4, 8, 2);
    fillLine(cr, kWoodLight);
}

// Handset in local coordinates: earpiece at (0, -14), mouthpiece at (0, 14).
void handsetShape(cairo_t* cr)
{
    capsule(cr, 0, -12, 0, 12, 7, kPhone);
    ellipse(cr, 0, -15, 7, 5);
    fillLine(cr, kPhone, 1.5);
    ellipse(cr, 0, 15, 7, 5);
    fillLine(cr, kPhone, 1.5);
}

void drawPhoneBase(cairo_t* cr, const Pose& p, double jitter)
{
    const Rect& b = stage::phoneBase;
    cairo_save(cr);
    cairo_translate(cr, jitter, 0);
    cairo_move_to(cr, b.x + 4, b.y + 4);
    cairo_line_to(cr, b.x + b.w - 4, b.y + 4);
    cairo_line_to(cr, b.x + b.w, b.y + b.h);
    cairo_line_to(cr, b.x, b.y + b.h);
    cairo_close_path(cr);
    fillLine(cr, kPhone);
    ellipse(cr, b.x + b.w / 2, b.y + 14, 7, 5);
    fillLine(cr, 0xf4efe3, 1.2);
    ellipse(cr, b.x + b.w / 2, b.y + 14, 2, 1.5);
    rgb(cr, kPhoneDark);
    cairo_fill(cr);
    cairo_restore(cr);
    if (p.handset < 0.5) {
        double hop = p.ring > 0 ? std::fabs(std::sin(p.ring * 9.0)) * 5 : 0;
        cairo_save(cr);
        cairo_translate(cr, b.x + b.w / 2 + jitter, b.y + 1 - hop);
        cairo_rotate(cr, kPi / 2 + (p.ring > 0 ? std::sin(p.ring * 13.0) * 0.12 : 0));
        handsetShape(cr);
        cairo_restore(cr);
    }
}

void drawCord(cairo_t* cr, Pt from, Pt to)
{
    // A coiled cord: a sagging curve with a small wave along it.
    const int n = 60;
    Pt mid{(from.x + to.x) / 2, std::max(from.y, to.y) + 26};
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i <= n; ++i) {
            double t = i / double(n);
            double x = (1 - t) * (1 - t) * from.x + 2 * (1 - t) * t * mid.x + t * t * to.x;
            double y = (1 - t) * (1 - t) * from.y + 2 * (1 - t) * t * mid.y + t * t * to.y;
            y += std::sin(t * 60) * 1.8;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        if (pass == 0)
            strokeLine(cr, kOutline, 3.2);
        else
            strokeLine(cr, kPhone, 1.6);
    }
}

void drawPaperOnFloor(cairo_t* cr)
{
    const Rect& r = stage::paperOnFloor;
    cairo_move_to(cr, r.x + 8, r.y);
    cairo_line_to(cr, r.x + r.w, r.y + 2);
    cairo_line_to(cr, r.x + r.w - 6, r.y + r.h);
    cairo_line_to(cr, r.x, r.y + r.h - 3);
    cairo_close_path(cr);
    fillLine(cr, kPaper, 1.6);
    rgb(cr, kInk);
    cairo_rectangle(cr, r.x + 12, r.y + 5, 30, 4);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    rgb(cr, 0x9a9a9a);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, r.x + 10 - i, r.y + 13 + i * 4);
        cairo_line_to(cr, r.x + r.w - 12 - i, r.y + 14 + i * 4);
        cairo_stroke(cr);
    }
}

// The open newspaper between the paws, seen from behind: front page facing the room.
void drawPaper(cairo_t* cr, const Pose& p, Pt pr, Pt pl)
{
    double open = std::clamp((double)p.paperOpen, 0.0, 1.0);
    // The sheet spans the paws up to its unfolded width; folded, it is a bundle in the right paw.
    const Rect& full = stage::readingPaper;
    double w = std::min(std::fabs(pl.x - pr.x) + 10, 40 + (full.w - 40) * open);
    double h = 64 + (full.h - 64) * open;
    Pt c{(pr.x + pl.x) / 2, (pr.y + pl.y) / 2 + 8};
    if (w < 46 && std::fabs(pl.x - pr.x) > 50)
        c = {pr.x + 4, pr.y};
    double ang = std::atan2(pl.y - pr.y, pl.x - pr.x) + p.paperShake * 0.05;
    cairo_save(cr);
    cairo_translate(cr, c.x + p.paperShake * 1.5, c.y);
    cairo_rotate(cr, ang);
    if (w < 46) {
        // Folded: a small bundle.
        roundRect(cr, -16, -30, 32, 60, 2);
        fillLine(cr, kPaper, 1.6);
        rgb(cr, kInk);
        cairo_rectangle(cr, -11, -24, 22, 4);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    double x0 = -w / 2, y0 = -h / 2;
    double droop = std::clamp((double)p.paperDroop, 0.0, 1.0);
    // Paper sheet, the top edge bending forward when it droops.
    cairo_move_to(cr, x0, y0 + droop * 22);
    cairo_curve_to(cr, x0 + w * 0.3, y0 + droop * 30, x0 + w * 0.7, y0 + droop * 30, x0 + w, y0 + droop * 22);
    cairo_line_to(cr, x0 + w, y0 + h);
    cairo_line_to(cr, x0, y0 + h);
    cairo_close_path(cr);
    fillLine(cr, kPaper);
    // Middle fold.
    cairo_move_to(cr, 0, y0 + droop * 30);
    cairo_line_to(cr, 0, y0 + h);
    rgb(cr, 0xc9c2ad);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    if (w > 110 && h > 100) {
        double ty = y0 + 18 + droop * 22;
        text(cr, "THE DAILY BONE", 0, ty, 12.5, true, 0x2a2a2a);
        rgb(cr, kInk);
        cairo_rectangle(cr, x0 + 8, ty + 4, w - 16, 1.5);
        cairo_fill(cr);
        // Columns of text and a little photo of a ball.
        for (int col = 0; col < 4; ++col) {
            double cx = x0 + 10 + col * (w - 20) / 4;
            double cw = (w - 20) / 4 - 6;
            for (int line = 0; line < 11; ++line) {
                double ly = ty + 12 + line * 7.5;
                if (col == 2 && line < 5)
                    continue;
                double lw = cw * ((line * 7 + col * 3) % 5 == 0 ? 0.6 : 1.0);
                cairo_rectangle(cr, cx, ly, lw, 2.2);
            }
        }
        rgb(cr, 0x8f8f8f);
        cairo_fill(cr);
        double px = x0 + 10 + 2 * (w - 20) / 4, pw = (w - 20) / 4 - 6;
        cairo_rectangle(cr, px, ty + 11, pw, 34);
        rgb(cr, 0xd8d2be);
        cairo_fill(cr);
        ellipse(cr, px + pw / 2, ty + 29, 9, 9);
        rgb(cr, 0xd2343a);
        cairo_fill(cr);
        cairo_move_to(cr, px + pw / 2 - 9, ty + 29);
        cairo_curve_to(cr, px + pw / 2 - 3, ty + 25, px + pw / 2 + 3, ty + 33, px + pw / 2 + 9, ty + 29);
        strokeLine(cr, 0xffffff, 1.5);
    }
    if (p.paperDent > 0) {
        // A poke from the front: a dent with creases.
        double d = p.paperDent;
        cairo_pattern_t* g = cairo_pattern_create_radial(4, 6, 1, 4, 6, 26 * d + 1);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.55, 0.5, 0.4, 0.55 * d);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.55, 0.5, 0.4, 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, 4, 6, 26 * d + 1, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        for (int i = 0; i < 5; ++i) {
            double a = i * 2 * kPi / 5 + 0.4;
            cairo_move_to(cr, 4 + std::cos(a) * 5, 6 + std::sin(a) * 5);
            cairo_line_to(cr, 4 + std::cos(a) * 22 * d, 6 + std::sin(a) * 22 * d);
        }
        rgb(cr, 0x7a7464, 0.8);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    if (p.paperTurn >= 0 && p.paperTurn <= 1) {
        // A page turning from the right half over to the left half.
        double t = p.paperTurn;
        double edge = std::cos(t * kPi) * (w / 2);
        double lift = std::sin(t * kPi) * 14;
        cairo_move_to(cr, 0, y0);
        cairo_curve_to(cr, edge * 0.5, y0 - lift, edge, y0 - lift * 0.6, edge, y0 - lift * 0.3);
        cairo_line_to(cr, edge, y0 + h - lift * 0.3);
        cairo_curve_to(cr, edge, y0 + h - lift * 0.6, edge * 0.5, y0 + h - lift, 0, y0 + h);
        cairo_close_path(cr);
        fillLine(cr, t < 0.5 ? 0xe9e3cf : 0xf6f2e6, 1.6);
        double shade = std::sin(t * kPi) * 0.25;
        cairo_move_to(cr, 0, y0);
        cairo_line_to(cr, edge, y0 - lift * 0.3);
        cairo_line_to(cr, edge, y0 + h - lift * 0.3);
        cairo_line_to(cr, 0, y0 + h);
        cairo_close_path(cr);
        rgb(cr, 0x000000, shade * 0.4);
        cairo_fill(cr);
        if (std::fabs(edge) > 20) {
            rgb(cr, 0x9a9a9a, 0.8);
            for (int i = 0; i < 9; ++i) {
                double ly = y0 + 24 + i * 9;
                cairo_rectangle(cr, std::min(0.0, edge) + 6, ly, std::fabs(edge) - 12, 2);
            }
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

// The turn that points a held object's top (its local -y) at the mouth, scaled by how far it is tipped.
double aimAt(Pt from, Pt mouth, double tipped)
{
    double a = std::atan2(mouth.y - from.y, mouth.x - from.x) + kPi / 2;
    a = std::remainder(a, 2 * kPi);
    return a * std::clamp(tipped, 0.0, 1.0);
}

void drawBottle(cairo_t* cr, const Pose& p, Pt paw, Pt mouth)
{
    cairo_save(cr);
    cairo_translate(cr, paw.x, paw.y);
    // Tilt 0: upright; 0.72 and more: the neck in the mouth.
    double turn = aimAt(paw, mouth, p.bottleTilt / 0.72);
    cairo_rotate(cr, turn);
    cairo_scale(cr, 1.45, 1.45);
    roundRect(cr, -9, -16, 18, 36, 5);
    cairo_move_to(cr, -4, -16);
    cairo_line_to(cr, -4, -30);
    cairo_line_to(cr, 4, -30);
    cairo_line_to(cr, 4, -16);
    cairo_close_path(cr);
    fillLine(cr, 0x5fae6a, 1.6);
    // Liquid level stays horizontal as the bottle tips.
    cairo_save(cr);
    roundRect(cr, -7.5, -14.5, 15, 33, 4);
    cairo_clip(cr);
    cairo_rotate(cr, -turn);
    double level = 18 - 36 * std::clamp((double)p.bottleFill, 0.0, 1.0);
    cairo_rectangle(cr, -40, level, 80, 80);
    rgb(cr, 0x3f7e3a, 0.75);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, -9, -6, 18, 12);
    fillLine(cr, 0xf6d77a, 1.2);
    ellipse(cr, 0, 0, 3, 3);
    rgb(cr, 0xd2343a);
    cairo_fill(cr);
    cairo_rectangle(cr, -5, -33, 10, 4);
    fillLine(cr, 0xd2343a, 1.2);
    cairo_restore(cr);
}

void drawCan(cairo_t* cr, const Pose& p, Pt paw, Pt mouth)
{
    cairo_save(cr);
    cairo_translate(cr, paw.x, paw.y);
    cairo_rotate(cr, aimAt(paw, mouth, p.canTilt / 0.55));
    cairo_scale(cr, 1.35, 1.35);
    cairo_translate(cr, 0, -8); // held by its lower half
    cairo_rectangle(cr, -12, -16, 24, 30);
    fillLine(cr, 0xd9dde0, 1.6);
    cairo_rectangle(cr, -12, -10, 24, 16);
    fillLine(cr, 0x2f6fc0, 1.2);
    text(cr, "YUM", 0, 2.5, 7.5, true, 0xffffff);
    ellipse(cr, 0, -16, 12, 3.5);
    fillLine(cr, 0xbfc4c8, 1.4);
    if (p.canTilt > 0.3) {
        // Food peeking out of the open can.
        ellipse(cr, 0, -17, 9, 3);
        rgb(cr, 0x8b4a2b);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------- dog

void drawEar(cairo_t* cr, double side, double lift, double swing)
{
    // Attached at the top of the head; hangs down beside the cheek; lift swings it up and out.
    cairo_save(cr);
    cairo_translate(cr, side * 46, -26);
    cairo_rotate(cr, side * (0.42 - lift * 1.6) + swing * 0.25);
    cairo_move_to(cr, -side * 8, -6);
    cairo_curve_to(cr, side * 26, -14, side * 36, 34, side * 26, 64);
    cairo_curve_to(cr, side * 19, 78, side * 2, 76, -side * 3, 62);
    cairo_curve_to(cr, -side * 12, 40, -side * 16, 10, -side * 8, -6);
    cairo_close_path(cr);
    fillLine(cr, kEar);
    cairo_restore(cr);
}

void drawEye(cairo_t* cr, const Pose& p, double side)
{
    double ex = side * 20, ey = -8;
    double open = std::clamp((double)p.eyeOpen, 0.0, 1.0);
    if (p.dizzy > 0.5) {
        // Spiral eyes.
        ellipse(cr, ex, ey, 11, 12.5);
        fillLine(cr, 0xffffff, 1.6);
        for (int i = 0; i <= 40; ++i) {
            double a = i * 0.45 + p.dizzy * 6 * side, r = i * 0.24;
            double x = ex + std::cos(a) * r, y = ey + std::sin(a) * r;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        strokeLine(cr, kOutline, 1.6);
        return;
    }
    if (p.squint > 0.5) {
        // Squeezed shut: > <
        cairo_move_to(cr, ex - side * 8, ey - 7);
        cairo_line_to(cr, ex + side * 6, ey);
        cairo_line_to(cr, ex - side * 8, ey + 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        strokeLine(cr, kOutline, 3);
        return;
    }
    if (p.happyEyes > 0.5) {
        // Closed in a smile: ^ ^
        cairo_move_to(cr, ex - 9, ey + 3);
        cairo_curve_to(cr, ex - 5, ey - 8, ex + 5, ey - 8, ex + 9, ey + 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        strokeLine(cr, kOutline, 3);
        return;
    }
    if (open < 0.08) {
        // Closed: a soft downward arc.
        cairo_move_to(cr, ex - 9, ey);
        cairo_curve_to(cr, ex - 4, ey + 5, ex + 4, ey + 5, ex + 9, ey);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        strokeLine(cr, kOutline, 2.6);
        return;
    }
    ellipse(cr, ex, ey, 10.5, 12.5);
    fillLine(cr, 0xffffff, 1.8);
    cairo_save(cr);
    ellipse(cr, ex, ey, 10.5, 12.5);
    cairo_clip(cr);
    double lx = p.lookX * 3.8 - (p.crossEyed > 0.5 ? side * 4.5 : 0), ly = p.lookY * 4.5;
    ellipse(cr, ex + lx, ey + ly + 1, 7, 7.8);
    rgb(cr, 0x2b1a12);
    cairo_fill(cr);
    ellipse(cr, ex + lx, ey + ly + 1, 4, 4.5);
    rgb(cr, 0x120a06);
    cairo_fill(cr);
    ellipse(cr, ex + lx - 2.4, ey + ly - 2.2, 2.4, 2.6);
    rgb(cr, 0xffffff);
    cairo_fill(cr);
    ellipse(cr, ex + lx + 2.6, ey + ly + 3.2, 1.1, 1.1);
    cairo_fill(cr);
    if (open < 1) {
        // Eyelid coming down from the top.
        double lid = ey - 13 + 26 * (1 - open);
        cairo_rectangle(cr, ex - 12, ey - 14, 24, lid - (ey - 14));
        rgb(cr, side > 0 ? kFurDark : kFur);
        cairo_fill(cr);
        cairo_move_to(cr, ex - 11, lid);
        cairo_curve_to(cr, ex - 4, lid + 2, ex + 4, lid + 2, ex + 11, lid);
        strokeLine(cr, kOutline, 1.8);
    }
    cairo_restore(cr);
    ellipse(cr, ex, ey, 10.5, 12.5);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
}

void drawMouth(cairo_t* cr, const Pose& p)
{
    double open = std::clamp((double)p.mouthOpen, 0.0, 1.0);
    double smile = p.smile;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (p.mouthRound > 0.5) {
        ellipse(cr, 0, 24, 4.5, 5);
        fillLine(cr, kMouth, 1.8);
        return;
    }
    if (open > 0.03) {
        double w = 12 + open * 8, d = 5 + open * 26;
        cairo_move_to(cr, -w, 17 - smile * 2);
        cairo_curve_to(cr, -w * 0.5, 19, -3, 18, 0, 16);
        cairo_curve_to(cr, 3, 18, w * 0.5, 19, w, 17 - smile * 2);
        cairo_curve_to(cr, w * 0.9, 17 + d, -w * 0.9, 17 + d, -w, 17 - smile * 2);
        cairo_close_path(cr);
        fillLine(cr, kMouth, 1.8);
        // Tongue resting in the bottom of the mouth, and two little fangs.
        cairo_save(cr);
        cairo_move_to(cr, -w, 17 - smile * 2);
        cairo_curve_to(cr, -w * 0.5, 19, -3, 18, 0, 16);
        cairo_curve_to(cr, 3, 18, w * 0.5, 19, w, 17 - smile * 2);
        cairo_curve_to(cr, w * 0.9, 17 + d, -w * 0.9, 17 + d, -w, 17 - smile * 2);
        cairo_close_path(cr);
        cairo_clip(cr);
        ellipse(cr, 0, 17 + d * 0.78, w * 0.62, d * 0.3 + 2);
        rgb(cr, kTongue);
        cairo_fill(cr);
        cairo_restore(cr);
        for (double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * (w - 5), 17.5);
            cairo_line_to(cr, s * (w - 2.5), 17.5);
            cairo_line_to(cr, s * (w - 3.8), 21.5);
            cairo_close_path(cr);
            rgb(cr, 0xffffff);
            cairo_fill(cr);
        }
    } else {
        // Closed: a "w" smile (or frown) under the nose.
        cairo_move_to(cr, 0, 11);
        cairo_line_to(cr, 0, 16);
        cairo_move_to(cr, -13, 15 - smile * 5);
        cairo_curve_to(cr, -9, 19 + smile * 4, -3, 20 + smile * 2, 0, 16);
        cairo_curve_to(cr, 3, 20 + smile * 2, 9, 19 + smile * 4, 13, 15 - smile * 5);
        strokeLine(cr, kOutline, 2.2);
    }
    if (p.tongue > 0.05) {
        double t = p.tongue;
        cairo_move_to(cr, -6, 18);
        cairo_curve_to(cr, -8, 22 + 16 * t, 8, 22 + 16 * t, 6, 18);
        cairo_close_path(cr);
        fillLine(cr, kTongue, 1.6);
        cairo_move_to(cr, 0, 19);
        cairo_line_to(cr, 0, 18 + 10 * t);
        strokeLine(cr, 0xc24a5a, 1.0);
    }
}

void drawHead(cairo_t* cr, const Pose& p, Pt c, double angle)
{
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, 1 + p.headSquash * 0.12, 1 - p.headSquash * 0.14);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // Outline pass, then fill pass, so the skull and cheeks read as one shape.
    for (int pass = 0; pass < 2; ++pass) {
        double grow = pass == 0 ? kLine : 0;
        double cheek = 20 + p.cheeks * 6;
        ellipse(cr, 0, -4, 54 + grow, 46 + grow);
        ellipse(cr, -34, 16, cheek + grow, cheek - 2 + grow);
        ellipse(cr, 34, 16, cheek + grow, cheek - 2 + grow);
        rgb(cr, pass == 0 ? kOutline : kFur);
        cairo_fill(cr);
    }
    // A darker patch around the left eye: his trademark.
    cairo_save(cr);
    ellipse(cr, 0, -4, 54, 46);
    cairo_clip(cr);
    cairo_move_to(cr, 6, -40);
    cairo_curve_to(cr, 26, -48, 46, -30, 40, -8);
    cairo_curve_to(cr, 36, 8, 14, 8, 8, -6);
    cairo_curve_to(cr, 4, -18, 0, -30, 6, -40);
    rgb(cr, kFurDark);
    cairo_fill(cr);
    cairo_restore(cr);
    // Muzzle and chin.
    for (int pass = 0; pass < 2; ++pass) {
        double g = pass == 0 ? 1.6 : 0;
        ellipse(cr, -13, 20, 18 + g, 15 + g);
        ellipse(cr, 13, 20, 18 + g, 15 + g);
        ellipse(cr, 0, 30 + p.mouthOpen * 10, 13 + g, 9 + g + p.mouthOpen * 6);
        rgb(cr, pass == 0 ? kOutline : kCream);
        cairo_fill(cr);
    }
    // Blush.
    for (double s : {-1.0, 1.0}) {
        ellipse(cr, s * 36, 12, 7 + p.cheeks * 2, 4 + p.cheeks);
        rgb(cr, kBlush, 0.45 + p.cheeks * 0.3);
        cairo_fill(cr);
    }
    drawMouth(cr, p);
    // Nose with a shine.
    cairo_move_to(cr, -11, 4);
    cairo_curve_to(cr, -11, -4, 11, -4, 11, 4);
    cairo_curve_to(cr, 11, 10, 3, 13, 0, 13);
    cairo_curve_to(cr, -3, 13, -11, 10, -11, 4);
    cairo_close_path(cr);
    fillLine(cr, kNose, 1.2);
    ellipse(cr, -4, 2, 3.5, 2);
    rgb(cr, 0xffffff, 0.7);
    cairo_fill(cr);
    // Eyes and brows.
    drawEye(cr, p, -1);
    drawEye(cr, p, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double s : {-1.0, 1.0}) {
        double by = -27 - p.brow * 5;
        double tilt = p.browTilt * 5; // positive: angry, inner ends down
        cairo_move_to(cr, s * 12, by + tilt);
        cairo_curve_to(cr, s * 17, by - 3 + tilt * 0.5, s * 24, by - 3, s * 28, by + 1);
        strokeLine(cr, 0x5a341c, 3.2);
    }
    cairo_restore(cr);
}

void drawCollar(cairo_t* cr, Pt neck, double angle)
{
    cairo_save(cr);
    cairo_translate(cr, neck.x, neck.y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -30, -6);
    cairo_curve_to(cr, -10, 2, 10, 2, 30, -6);
    cairo_line_to(cr, 30, 2);
    cairo_curve_to(cr, 10, 10, -10, 10, -30, 2);
    cairo_close_path(cr);
    fillLine(cr, kCollar, 1.6);
    ellipse(cr, 0, 12, 6, 6);
    fillLine(cr, kTag, 1.4);
    ellipse(cr, -1.5, 10.5, 1.6, 1.6);
    rgb(cr, 0xffffff, 0.8);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawBody(cairo_t* cr, const Pose& p, double angle)
{
    cairo_save(cr);
    cairo_translate(cr, stage::hipX + p.bodyDX, stage::hipY + p.bodyDY);
    cairo_rotate(cr, angle);
    ellipse(cr, 0, -52, 50, 60);
    fillLine(cr, kFur);
    double dent = std::clamp((double)p.bellyDent, 0.0, 1.0);
    ellipse(cr, 0, -40 + dent * 3, 31 - dent * 5, 37 - dent * 7);
    rgb(cr, kCream);
    cairo_fill(cr);
    if (dent > 0.05) {
        ellipse(cr, 0, -36, 8 * dent + 1, 6 * dent + 1);
        rgb(cr, 0xd8b48a, 0.9);
        cairo_fill(cr);
    }
    ellipse(cr, 0, -30, 2.2, 2.8); // belly button
    rgb(cr, 0xc79a6c);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawTail(cairo_t* cr, const Pose& p, double bodyAngle)
{
    Pt base = rotateAround({200, 318}, {stage::hipX, stage::hipY}, bodyAngle);
    double w = p.tail;
    Pt tip{base.x + 34 + w * 8, base.y - 40 - std::fabs(w) * 4};
    tip = rotateAround(tip, base, w * 0.45);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, base.x, base.y);
        cairo_curve_to(cr, base.x + 26, base.y + 4, tip.x - 4, tip.y + 24, tip.x, tip.y);
        rgb(cr, pass == 0 ? kOutline : kFur);
        cairo_set_line_width(cr, pass == 0 ? 13 + 2 * kLine : 13);
        cairo_stroke(cr);
    }
    ellipse(cr, tip.x, tip.y, 6, 6);
    rgb(cr, kCream);
    cairo_fill(cr);
}

void drawLeg(cairo_t* cr, Pt hip, Pt foot, double side)
{
    capsule(cr, hip.x, hip.y, foot.x, foot.y - 6, 30, kFur);
    cairo_save(cr);
    cairo_translate(cr, foot.x, foot.y);
    cairo_rotate(cr, std::atan2(foot.y - hip.y, foot.x - hip.x) - kPi / 2);
    ellipse(cr, side * 2, 2, 19, 12);
    fillLine(cr, kCream);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double dx : {-6.0, 0.0, 6.0}) {
        cairo_move_to(cr, side * 2 + dx, 8);
        cairo_line_to(cr, side * 2 + dx, 13);
    }
    strokeLine(cr, kOutline, 1.6);
    cairo_restore(cr);
}

void drawArm(cairo_t* cr, Pt shoulder, Pt elbow, Pt paw)
{
    capsule(cr, shoulder.x, shoulder.y, elbow.x, elbow.y, 22, kFur);
    capsule(cr, elbow.x, elbow.y, paw.x, paw.y, 20, kFur);
    // Smooth the elbow joint.
    ellipse(cr, elbow.x, elbow.y, 10, 10);
    rgb(cr, kFur);
    cairo_fill(cr);
}

void drawPaw(cairo_t* cr, Pt paw, Pt elbow)
{
    double a = std::atan2(paw.y - elbow.y, paw.x - elbow.x);
    cairo_save(cr);
    cairo_translate(cr, paw.x, paw.y);
    cairo_rotate(cr, a);
    ellipse(cr, 2, 0, 13, 12);
    fillLine(cr, kCream);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double dy : {-5.0, 0.0, 5.0}) {
        cairo_move_to(cr, 9, dy);
        cairo_line_to(cr, 14, dy * 1.1);
    }
    strokeLine(cr, kOutline, 1.5);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------- effects

void drawEffects(cairo_t* cr, const Pose& p, Pt head)
{
    if (p.stars > 0) {
        for (int i = 0; i < 3; ++i) {
            double a = p.stars * 2 * kPi + i * 2 * kPi / 3;
            star(cr, head.x + std::cos(a) * 50, head.y - 52 + std::sin(a) * 12, 7, 0xffd84a);
        }
    }
    if (p.zzz >= 0) {
        for (int i = 0; i < 3; ++i) {
            double t = std::fmod(p.zzz + i / 3.0, 1.0);
            double x = head.x - 46 - t * 36 + std::sin(t * 6) * 5, y = head.y - 44 - t * 64;
            cairo_save(cr);
            cairo_push_group(cr);
            text(cr, "Z", x, y, 16 + t * 14, true, 0x2f4f9a, 4);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, t < 0.8 ? 1.0 : (1 - t) * 5);
            cairo_restore(cr);
        }
    }
    if (p.burpCloud > 0) {
        double s = p.burpCloud;
        for (int i = 0; i < 5; ++i) {
            double a = -kPi / 2 + (i - 2) * 0.5;
            ellipse(cr, head.x + 40 + 30 * s + std::cos(a) * 22 * s, head.y + 12 - 26 * s + std::sin(a) * 14 * s,
                    15 * s + 3, 12 * s + 3);
            rgb(cr, 0xc8e6a0, 0.75);
            cairo_fill(cr);
        }
        if (s > 0.5)
            text(cr, "BURP!", head.x + 58, head.y - 40 - 14 * s, 12 + 8 * s, true, 0x4d8a2a, 3);
    }
    if (p.sweat > 0) {
        double x = head.x + 52, y = head.y - 28 + p.sweat * 10;
        cairo_move_to(cr, x, y - 10);
        cairo_curve_to(cr, x + 7, y, x + 6, y + 7, x, y + 7);
        cairo_curve_to(cr, x - 6, y + 7, x - 7, y, x, y - 10);
        fillLine(cr, 0x8fd3ff, 1.4);
    }
    if (p.exclaim > 0) {
        double s = std::min(1.0, (double)p.exclaim);
        text(cr, "!", head.x + 50, head.y - 50, 22 * s + 4, true, 0xd2343a, 3);
    }
    if (p.giggle > 0) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (double s : {-1.0, 1.0})
            for (int i = 0; i < 3; ++i) {
                double x = 160 + s * (62 + i * 7), y = 250 + i * 12 + std::sin(p.giggle * 6 + i) * 4;
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x + s * 8, y - 3);
            }
        strokeLine(cr, kOutline, 1.8);
    }
    if (p.hearts > 0) {
        for (int i = 0; i < 2; ++i) {
            double t = std::fmod(p.hearts + i * 0.5, 1.0);
            double x = head.x + (i ? 56 : -56), y = head.y - 30 - t * 40, r = 5 + t * 2;
            cairo_move_to(cr, x, y + r);
            cairo_curve_to(cr, x - 2 * r, y - 0.2 * r, x - r, y - 1.6 * r, x, y - 0.6 * r);
            cairo_curve_to(cr, x + r, y - 1.6 * r, x + 2 * r, y - 0.2 * r, x, y + r);
            fillLine(cr, 0xf0607a, 1.2);
        }
    }
    if (p.ring > 0) {
        // Ring lines around the telephone.
        const Rect& b = stage::phoneBase;
        double cx = b.x + b.w / 2, cy = b.y + 2;
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 3; ++i) {
            double r = 22 + i * 7 + std::fmod(p.ring * 3, 1.0) * 5;
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, r, -kPi * 0.85, -kPi * 0.6);
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, r, -kPi * 0.4, -kPi * 0.15);
        }
        strokeLine(cr, 0xd2343a, 2.2);
    }
    if (p.motion > 0) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 3; ++i) {
            double y = head.y - 20 + i * 14;
            cairo_move_to(cr, head.x - 64 - i * 4, y);
            cairo_line_to(cr, head.x - 84 - i * 4, y);
            cairo_move_to(cr, head.x + 64 + i * 4, y);
            cairo_line_to(cr, head.x + 84 + i * 4, y);
        }
        rgb(cr, kOutline, std::min(1.0, (double)p.motion));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

} // namespace

Painter::Painter(const Device& device) : device_(device)
{
    room_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, device.width, device.height);
    cairo_t* cr = cairo_create(room_);
    toStage(cr);
    drawRoom(cr);
    cairo_destroy(cr);

    chair_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, device.width, device.height);
    cr = cairo_create(chair_);
    toStage(cr);
    drawChair(cr);
    cairo_destroy(cr);
}

Painter::~Painter()
{
    cairo_surface_destroy(room_);
    cairo_surface_destroy(chair_);
}

void Painter::toStage(cairo_t* cr) const
{
    cairo_identity_matrix(cr);
    cairo_scale(cr, device_.pixelsPerPoint, device_.pixelsPerPoint);
    cairo_translate(cr, device_.stageX, device_.stageY);
    cairo_scale(cr, device_.stageScale, device_.stageScale);
}

void Painter::draw(cairo_t* cr, const Pose& p) const
{
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, room_, 0, 0);
    cairo_paint(cr);

    toStage(cr);
    drawPicture(cr, p);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, chair_, 0, 0);
    cairo_paint(cr);
    toStage(cr);

    double phoneJitter = p.ring > 0 ? std::sin(p.ring * 23.0) * 1.5 : 0;
    drawTable(cr);
    drawPhoneBase(cr, p, phoneJitter);
    if (p.paper < 0.5)
        drawPaperOnFloor(cr);

    Pt hip{stage::hipX, stage::hipY};
    double bodyAngle = p.bodyRot;
    auto onBody = [&](Pt q) {
        Pt r = rotateAround(q, hip, bodyAngle);
        return Pt{r.x + p.bodyDX, r.y + p.bodyDY};
    };
    Pt head = onBody({stage::headX + p.headX, stage::headY + p.headY});
    double headAngle = bodyAngle + p.headRot;
    Pt shoulderR = onBody({stage::shoulderRX, stage::shoulderRY});
    Pt shoulderL = onBody({stage::shoulderLX, stage::shoulderLY});
    Pt pawR{p.pawRX, p.pawRY}, pawL{p.pawLX, p.pawLY};
    Pt elbowR = elbowFor(shoulderR, pawR, -1);
    Pt elbowL = elbowFor(shoulderL, pawL, 1);

    drawTail(cr, p, bodyAngle);
    drawBody(cr, p, bodyAngle);
    drawLeg(cr, {stage::hipRX, stage::hipRY}, {p.footRX, p.footRY}, -1);
    drawLeg(cr, {stage::hipLX, stage::hipLY}, {p.footLX, p.footLY}, 1);
    drawCollar(cr, onBody({160, 226}), bodyAngle);
    {
        // Ears hang behind the head.
        cairo_save(cr);
        cairo_translate(cr, head.x, head.y);
        cairo_rotate(cr, headAngle);
        drawEar(cr, -1, p.earLiftR, p.earSwing);
        drawEar(cr, 1, p.earLiftL, p.earSwing);
        cairo_restore(cr);
    }
    drawHead(cr, p, head, headAngle);

    drawArm(cr, shoulderR, elbowR, pawR);
    drawArm(cr, shoulderL, elbowL, pawL);
    if (p.handset >= 0.5) {
        // The earpiece goes to the dog's left ear; the paw holds the middle.
        Pt ear = {head.x + std::cos(headAngle) * 50, head.y + std::sin(headAngle) * 50};
        double a = std::atan2(ear.y - pawL.y, ear.x - pawL.x) + kPi / 2;
        const Rect& b = stage::phoneBase;
        drawCord(cr, {b.x + b.w - 4 + phoneJitter, b.y + 16},
                 {pawL.x - std::sin(a) * 14, pawL.y + std::cos(a) * 14});
        cairo_save(cr);
        cairo_translate(cr, pawL.x, pawL.y);
        cairo_rotate(cr, a);
        handsetShape(cr);
        cairo_restore(cr);
    }
    if (p.paper >= 0.5)
        drawPaper(cr, p, pawR, pawL);
    Pt mouth = {head.x - std::sin(headAngle) * 22, head.y + std::cos(headAngle) * 22};
    if (p.bottle >= 0.5)
        drawBottle(cr, p, pawL, mouth);
    if (p.can >= 0.5)
        drawCan(cr, p, pawL, mouth);
    drawPaw(cr, pawR, elbowR);
    drawPaw(cr, pawL, elbowL);

    drawShards(cr, p);
    drawEffects(cr, p, head);
}
