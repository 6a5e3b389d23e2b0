#include "Painter.h"

#include "Dog.h"
#include "Draw.h"

#include <algorithm>
#include <cmath>

using namespace draw;

namespace {

// The living room's own colours (the dog's are in Draw.h).
constexpr unsigned kChair = 0x2f7f86, kChairDark = 0x215c61, kChairLight = 0x45a0a8, kWood = 0x7a4b2a,
                   kWoodLight = 0x9a6840;
constexpr unsigned kPaper = 0xf2eedf, kInk = 0x4a4a4a, kPhone = 0xc9372f, kPhoneDark = 0x8e241f;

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
    // Floor lamp on the left, with a warm glow; its shade stays below the recording countdown, which a phone
    // shows under the record button (down to 125 points).
    cairo_pattern_t* glow = cairo_pattern_create_radial(26, 164, 4, 26, 164, 120);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.7, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.7, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, 26, 164, 120, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    capsule(cr, 26, 174, 26, 352, 4, 0x5a4632);
    ellipse(cr, 26, 354, 18, 5);
    fillLine(cr, 0x5a4632);
    cairo_move_to(cr, 6, 176);
    cairo_line_to(cr, 46, 176);
    cairo_line_to(cr, 38, 136);
    cairo_line_to(cr, 14, 136);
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
    cairo_rotate(cr, -p.picAngle / 75.0 * stage::kPictureMaxTilt * kPi / 180.0 - fall * 0.6);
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
    ellipse(cr, x + w * 0.74, y + h * 0.36, 6, 6);
    rgb(cr, 0xffd34d);
    cairo_fill(cr);
    ellipse(cr, x + w * 0.3, y + h * 1.0, w * 0.65, h * 0.42);
    rgb(cr, 0x6cbf5a);
    cairo_fill(cr);
    ellipse(cr, x + w * 0.85, y + h * 1.05, w * 0.5, h * 0.35);
    rgb(cr, 0x4fa34a);
    cairo_fill(cr);
    capsule(cr, x + w * 0.32, y + h * 0.62, x + w * 0.32, y + h * 0.72, 2, 0x7a4b2a);
    ellipse(cr, x + w * 0.32, y + h * 0.56, 5.5, 6.5);
    fillLine(cr, 0x3f8f3c, 1.0);
    // bone cloud
    double bx = x + w * 0.4, by = y + h * 0.34;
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

// Handset in local coordinates: earpiece at (0, -13), mouthpiece at (0, 13); 40 units long, outline included.
void handsetShape(cairo_t* cr)
{
    capsule(cr, 0, -10, 0, 10, 6, kPhone);
    ellipse(cr, 0, -13, 6, 4.5);
    fillLine(cr, kPhone, 1.5);
    ellipse(cr, 0, 13, 6, 4.5);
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

// The handset in the dog's left paw, in front of it, with its cord to the telephone. Held up, it lies along the
// side of his face, the earpiece at his ear and the mouthpiece by his cheek; on the way there it is simply in
// the paw. The cord leaves the telephone's side toward the dog, so it never crosses the telephone's face.
void drawHeldHandset(cairo_t* cr, const DogRig& rig, double phoneJitter)
{
    auto onHead = [&rig](double dx, double dy) {
        double c = std::cos(rig.headAngle), s = std::sin(rig.headAngle);
        return Pt{rig.head.x + c * dx - s * dy, rig.head.y + s * dx + c * dy};
    };
    Pt ear = onHead(52, -4), cheek = onHead(40, 28);
    Pt atFace{(ear.x + cheek.x) / 2, (ear.y + cheek.y) / 2};
    // 0 with the paw at the face, 1 once it is a hand's breadth or more away.
    double away = std::clamp((std::hypot(rig.pawL.x - atFace.x, rig.pawL.y - atFace.y) - 12) / 30, 0.0, 1.0);
    Pt c{atFace.x + (rig.pawL.x - atFace.x) * away, atFace.y + (rig.pawL.y - atFace.y) * away};
    double faceAngle = std::atan2(ear.y - cheek.y, ear.x - cheek.x) + kPi / 2;
    double pawAngle = std::atan2(ear.y - rig.pawL.y, ear.x - rig.pawL.x) + kPi / 2;
    double a = faceAngle + std::remainder(pawAngle - faceAngle, 2 * kPi) * away;
    const double scale = 1.3;
    // The mouthpiece end, where the cord is fixed.
    Pt mouthpiece{c.x - std::sin(a) * 13 * scale, c.y + std::cos(a) * 13 * scale};
    const Rect& b = stage::phoneBase;
    drawCord(cr, {b.x - 2 + phoneJitter, b.y + b.h - 5}, mouthpiece);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_rotate(cr, a);
    cairo_scale(cr, scale, scale);
    handsetShape(cr);
    cairo_restore(cr);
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
            // A drooping top edge pushes the print down: lines that would run past the sheet's foot are left out.
            for (int line = 0; line < 11; ++line) {
                double ly = ty + 12 + line * 7.5;
                if (ly + 2.2 > y0 + h - 6)
                    break;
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

void drawRing(cairo_t* cr, const Pose& p)
{
    if (p.ring > 0) {
        // Ring lines around the telephone.
        const Rect& b = stage::phoneBase;
        double cx = b.x + b.w / 2, cy = b.y + 2;
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Within 30 units of the telephone and steep enough on the right to stay on a phone's screen.
        for (int i = 0; i < 3; ++i) {
            double r = 17 + i * 5 + std::fmod(p.ring * 3, 1.0) * 3;
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, r, -kPi * 0.75, -kPi * 0.58);
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, r, -kPi * 0.42, -kPi * 0.25);
        }
        strokeLine(cr, 0xd2343a, 2.2);
    }
}

} // namespace

Painter::Painter(const Device& device)
    : device_(device)
    , room_(stillLayer(device, true, drawRoom))
    , chair_(stillLayer(device, false, drawChair))
{
}

Painter::~Painter()
{
    cairo_surface_destroy(room_);
    cairo_surface_destroy(chair_);
}

void Painter::draw(cairo_t* cr, const Pose& p) const
{
    paintLayer(cr, room_, device_);
    drawPicture(cr, p);
    paintLayer(cr, chair_, device_);
    double phoneJitter = p.ring > 0 ? std::sin(p.ring * 23.0) * 1.5 : 0;
    drawTable(cr);
    drawPhoneBase(cr, p, phoneJitter);
    if (p.paper < 0.5)
        drawPaperOnFloor(cr);

    DogRig rig = rigDog(p);
    drawDog(cr, p, rig);
    Pt pawR = rig.pawR, pawL = rig.pawL;
    if (p.paper >= 0.5)
        drawPaper(cr, p, pawR, pawL);
    if (p.bottle >= 0.5)
        drawBottle(cr, p, pawL, rig.mouth);
    if (p.can >= 0.5)
        drawCan(cr, p, pawL, rig.mouth);
    drawDogPaws(cr, rig);
    if (p.handset >= 0.5)
        drawHeldHandset(cr, rig, phoneJitter);

    drawShards(cr, p);
    drawDogEffects(cr, p, rig);
    drawRing(cr, p);
}
