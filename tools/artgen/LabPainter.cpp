/*
 * Paints the lab in stage units: a tiled wall with shelf, clock and chalkboard, a bench whose
 * cabinet has a drawer front behind each on-screen button, the rack, tubes whose liquid stays
 * level when tilted, and a flask that can swell, shake, swirl, fizz and fade. The constructor
 * renders the wall and the bench (with the rack's frame) once into layers for the lab's device.
 * draw then builds each frame back to front: wall, effects behind, dog body and arms, bench layer,
 * rack tubes, flask, the held tube and its pour stream, paws, and effects in front. The images use
 * drawTubeShape, drawRackTube, drawFlask and drawLabChairIcon too, so frames and overlays share
 * outlines.
 */
#include "LabPainter.h"

#include "Dog.h"
#include "Draw.h"
#include "LabEffects.h"

#include <algorithm>
#include <cmath>

using namespace draw;

namespace {

constexpr unsigned kGlass = 0xe4f3f8, kTile = 0xdcefe8, kGrout = 0xc4dcd4, kBenchTop = 0xe9e5dc, kBenchEdge = 0xb9b2a4,
                   kCabinet = 0xc4bcab, kDrawerFace = 0xf3efe6, kDrawerGroove = 0xd6cfbf, kRackWood = 0x9a6840;

// ------------------------------------------------------------------------------------------------ wall

void drawBottle(cairo_t* cr, double x, double y, double w, double h, unsigned glass, unsigned liquid, double level)
{
    // A bottle standing on a shelf at (x, y) (its bottom centre).
    cairo_move_to(cr, x - w * 0.18, y - h);
    cairo_line_to(cr, x - w * 0.18, y - h * 0.7);
    cairo_curve_to(cr, x - w * 0.5, y - h * 0.62, x - w * 0.5, y - h * 0.55, x - w * 0.5, y - h * 0.45);
    cairo_line_to(cr, x - w * 0.5, y - 3);
    cairo_curve_to(cr, x - w * 0.5, y, x - w * 0.45, y, x - w * 0.4, y);
    cairo_line_to(cr, x + w * 0.4, y);
    cairo_curve_to(cr, x + w * 0.45, y, x + w * 0.5, y, x + w * 0.5, y - 3);
    cairo_line_to(cr, x + w * 0.5, y - h * 0.45);
    cairo_curve_to(cr, x + w * 0.5, y - h * 0.55, x + w * 0.5, y - h * 0.62, x + w * 0.18, y - h * 0.7);
    cairo_line_to(cr, x + w * 0.18, y - h);
    cairo_close_path(cr);
    // The outline is copied once so the same shape can be filled as glass, reused as the clip for
    // liquid and highlight, and stroked on top after the clip is restored; the copy is freed at
    // the end.
    cairo_path_t* path = cairo_copy_path(cr);
    rgb(cr, glass);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_append_path(cr, path);
    cairo_clip(cr);
    // The liquid's surface sits at `level` of the height above the base, e.g. 0.55 on the 44-high
    // bottle puts it 24.2 above the shelf; the clip keeps the oversized rectangle inside the
    // glass.
    cairo_rectangle(cr, x - w, y - h * level, 2 * w, h);
    rgb(cr, liquid);
    cairo_fill(cr);
    cairo_rectangle(cr, x - w * 0.34, y - h * 0.6, 3, h * 0.5);
    rgb(cr, 0xffffff, 0.6);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_append_path(cr, path);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_path_destroy(path);
    // The stopper sits just above the neck's top at y - h.
    roundRect(cr, x - w * 0.24, y - h - 5, w * 0.48, 6, 1.5);
    fillLine(cr, 0x8a5a3a, 1.4);
}

void drawWall(cairo_t* cr)
{
    // Tiles all over, grout lines and a darker band at the bench's height.
    rgb(cr, kTile);
    // The fill and grid run far past the stage on every side, so any device's visible part of the
    // stage is covered.
    cairo_rectangle(cr, -400, -400, 1200, 1200);
    cairo_fill(cr);
    rgb(cr, kGrout);
    cairo_set_line_width(cr, 1.2);
    for (int y = -40; y < 400; y += 24) {
        cairo_move_to(cr, -400, y);
        cairo_line_to(cr, 800, y);
    }
    for (int x = -44; x < 400; x += 24) {
        cairo_move_to(cr, x, -400);
        cairo_line_to(cr, x, 400);
    }
    cairo_stroke(cr);
    // Skirting of darker tiles behind the bench.
    rgb(cr, 0xbcd9cf);
    cairo_rectangle(cr, -400, 296, 1200, 60);
    cairo_fill(cr);

    // A shelf with bottles on the left.
    for (double x : {14.0, 112.0}) {
        cairo_move_to(cr, x, 88);
        cairo_line_to(cr, x, 104);
        cairo_line_to(cr, x + 8, 88);
        cairo_close_path(cr);
        fillLine(cr, kRackWood, 1.4);
    }
    roundRect(cr, 2, 82, 130, 8, 2);
    fillLine(cr, kRackWood, 1.6);
    drawBottle(cr, 24, 82, 22, 44, 0xe8f4f4, 0x8e5ad0, 0.55);
    drawBottle(cr, 54, 82, 18, 34, 0xd9efe6, 0xf08a3a, 0.4);
    // A round-bottomed flask on a cork ring.
    ellipse(cr, 88, 68, 14, 14);
    fillLine(cr, kGlass, 1.6);
    cairo_save(cr);
    ellipse(cr, 88, 68, 14, 14);
    cairo_clip(cr);
    // Liquid from y 70 down fills the round flask (centre 68, radius 14) to just under its middle.
    cairo_rectangle(cr, 70, 70, 40, 20);
    rgb(cr, 0x5fc3e4);
    cairo_fill(cr);
    cairo_restore(cr);
    ellipse(cr, 88, 68, 14, 14);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_rectangle(cr, 84, 42, 8, 14);
    fillLine(cr, kGlass, 1.4);
    roundRect(cr, 78, 79, 20, 4, 2);
    fillLine(cr, 0xc9a071, 1.2);
    drawBottle(cr, 116, 82, 16, 30, 0xf2eee0, 0x62c44c, 0.3);

    // A wall clock.
    ellipse(cr, 40, 30, 17, 17);
    fillLine(cr, 0xffffff, 2.4);
    ellipse(cr, 40, 30, 13, 13);
    rgb(cr, 0xd2343a);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 40, 30);
    cairo_line_to(cr, 40, 20);
    cairo_move_to(cr, 40, 30);
    cairo_line_to(cr, 47, 33);
    strokeLine(cr, kOutline, 2);

    // A chalkboard of formulas on the right.
    roundRect(cr, 176, 22, 132, 86, 4);
    fillLine(cr, 0x9a6840, 2);
    cairo_rectangle(cr, 183, 29, 118, 72);
    rgb(cr, 0x2f4a3e);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 13);
    rgb(cr, 0xf4f1e6, 0.9);
    cairo_move_to(cr, 190, 48);
    cairo_show_text(cr, "H2O + ?");
    // The answer ends a little inside the board's right edge (301), its slanted "!" included.
    cairo_set_font_size(cr, 11);
    cairo_text_extents_t woof;
    cairo_text_extents(cr, "= WOOF!", &woof);
    // Right-aligned by its ink: starting at 301 - 5 - x_bearing - width puts the rightmost ink 5
    // units inside the board's inner edge (183 + 118 = 301), whatever the font.
    cairo_move_to(cr, 301 - 5 - woof.x_bearing - woof.width, 66);
    cairo_show_text(cr, "= WOOF!");
    cairo_move_to(cr, 192, 92);
    cairo_show_text(cr, "E = mc");
    cairo_text_extents_t e;
    cairo_text_extents(cr, "E = mc", &e);
    cairo_set_font_size(cr, 7);
    // The exponent follows the text's advance plus 1, in a smaller size and 7 units higher than
    // the baseline at 92.
    cairo_move_to(cr, 192 + e.x_advance + 1, 85);
    cairo_show_text(cr, "2");
    // A bone-shaped molecule.
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, 256, 86);
    cairo_line_to(cr, 286, 86);
    cairo_stroke(cr);
    for (double x : {252.0, 290.0})
        for (double y : {82.0, 90.0}) {
            ellipse(cr, x, y, 4, 4);
            cairo_stroke(cr);
        }
    // A white stick lying on the frame's lower edge, just below the board's inner area (29 + 72 =
    // 101).
    roundRect(cr, 186, 101, 30, 4, 1);
    rgb(cr, 0xffffff);
    cairo_fill(cr);
}

// ------------------------------------------------------------------------------------------------ bench

void drawRackFrame(cairo_t* cr)
{
    // The rack stands behind its tubes: two posts and a bar they lean on, and the foot they stand on.
    for (double x : {30.0, 145.0}) {
        roundRect(cr, x, 290, 6, 72, 2);
        fillLine(cr, kRackWood, 1.5);
    }
    roundRect(cr, 30, 300, 121, 8, 2);
    fillLine(cr, 0xb07a4c, 1.5);
    roundRect(cr, 26, 357, 129, 11, 3);
    fillLine(cr, kRackWood, 1.6);
    cairo_rectangle(cr, 30, 360, 121, 2);
    rgb(cr, 0x7a4b2a, 0.6);
    cairo_fill(cr);
}

// The cabinet's drawers: a front behind each of the scene's buttons, spanning its frame and reaching into the gap
// to the next one up to a divider of 4 units, so that each button and its count stand on a front of their own.
// The front's top edge is a finger groove above where the counts stand; below it the face is plain.
void drawDrawers(cairo_t* cr, const Device& d)
{
    // Button rectangles are in device coordinates; toStageX takes off the stage's left offset and
    // divides by its scale to reach stage units.
    const auto& buttons = d.kind == "tablet" ? lab::tabletButtons : lab::phoneButtons;
    auto toStageX = [&d](double x) { return (x - d.stageX) / d.stageScale; };
    const double divider = 4, top = lab::benchFront + 12.5, groove = 3.5, bottom = 600;
    // The spacing between the first two buttons is used for every front, so the list needs at
    // least two buttons.
    const double gap = toStageX(buttons[1].x) - toStageX(buttons[0].x + buttons[0].w);
    // Each front grows by half the gap less the divider on both sides, e.g. a gap of 20 gives 8
    // per side and leaves 4 between neighbours; a gap under 4 widens nothing.
    const double widen = std::max(0.0, (gap - divider) / 2);
    for (const Rect& b : buttons) {
        double x0 = toStageX(b.x) - widen, x1 = toStageX(b.x + b.w) + widen;
        roundRect(cr, x0, top, x1 - x0, bottom - top, 3);
        fillLine(cr, kDrawerFace, 1.6);
        cairo_rectangle(cr, x0 + 0.8, top + 0.8, x1 - x0 - 1.6, groove);
        rgb(cr, kDrawerGroove);
        cairo_fill(cr);
        cairo_move_to(cr, x0 + 0.8, top + 0.8 + groove);
        cairo_line_to(cr, x1 - 0.8, top + 0.8 + groove);
        strokeLine(cr, mixColor(kDrawerGroove, kOutline, 0.35), 0.8);
    }
}

// The order matters: top, edge, cabinet, then the drawers and rack frame over the cabinet, then
// the props; all of it goes into the bench layer painted over the dog.
void drawBench(cairo_t* cr, const Device& d)
{
    // Top surface seen from a little above, its front edge, then the cabinet down to the floor.
    cairo_rectangle(cr, -400, lab::benchTop, 1200, lab::benchFront - lab::benchTop);
    rgb(cr, kBenchTop);
    cairo_fill(cr);
    cairo_move_to(cr, -400, lab::benchTop);
    cairo_line_to(cr, 800, lab::benchTop);
    strokeLine(cr, kOutline, 2);
    cairo_rectangle(cr, -400, lab::benchFront, 1200, 10);
    rgb(cr, kBenchEdge);
    cairo_fill(cr);
    cairo_move_to(cr, -400, lab::benchFront);
    cairo_line_to(cr, 800, lab::benchFront);
    cairo_move_to(cr, -400, lab::benchFront + 10);
    cairo_line_to(cr, 800, lab::benchFront + 10);
    strokeLine(cr, kOutline, 2);
    // The cabinet starts just below the edge's lower outline and runs far down so no stage bottom
    // shows through.
    cairo_rectangle(cr, -400, lab::benchFront + 11, 1200, 800);
    rgb(cr, kCabinet);
    cairo_fill(cr);
    drawDrawers(cr, d);
    drawRackFrame(cr);
    // A burner and a notebook on the bench, out of the way of the pouring.
    roundRect(cr, 156, 362, 40, 14, 2);
    fillLine(cr, 0xf6f2e2, 1.4);
    cairo_set_line_width(cr, 0.8);
    rgb(cr, 0x8f9fb8);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 160, 366 + i * 3.5);
        cairo_line_to(cr, 192, 366 + i * 3.5);
    }
    cairo_stroke(cr);
    capsule(cr, 168, 370, 190, 364, 2, 0xd2343a);
    cairo_move_to(cr, 290, 376);
    cairo_line_to(cr, 310, 376);
    cairo_line_to(cr, 306, 366);
    cairo_line_to(cr, 294, 366);
    cairo_close_path(cr);
    fillLine(cr, 0x6f7a84, 1.4);
    cairo_rectangle(cr, 297, 330, 6, 36);
    fillLine(cr, 0x9aa3a8, 1.4);
}

// Tube body and rim, in tube coordinates (rim top centre at the origin, pointing down +y).
void tubeBodyPath(cairo_t* cr)
{
    // Down the left side from the rim's bottom, a half circle of radius h centred at L - h, and
    // back up the right, so the tube's lowest point is at y = L; a new sub-path keeps it from
    // joining a current point.
    double h = lab::tubeHalf, L = lab::tubeLength, r0 = lab::tubeRimHeight;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, -h, r0);
    cairo_line_to(cr, -h, L - h);
    cairo_arc_negative(cr, 0, L - h, h, kPi, 0);
    cairo_line_to(cr, h, r0);
    cairo_close_path(cr);
}

// The depth below which liquid lies when a tube holding `fill` is turned by `tilt`: the (1 - fill)
// quantile of how deep each point of the tube lies, measured along the world's "down".
double liquidDepth(double fill, double tilt)
{
    // Each sample point is projected on the world's down direction for a tube turned by `tilt`:
    // depth = x sin + y cos.
    double s = std::sin(tilt), c = std::cos(tilt);
    double body = lab::tubeLength - lab::tubeRimHeight;
    // An 8 by 48 grid over the straight body from the rim down to L stands in for the tube's
    // volume.
    std::array<double, 8 * 48> depth;
    size_t n = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 48; ++j) {
            double x = -lab::tubeHalf + (i + 0.5) * 2 * lab::tubeHalf / 8;
            double y = lab::tubeRimHeight + (j + 0.5) * body / 48;
            depth[n++] = x * s + y * c;
        }
    std::sort(depth.begin(), depth.end());
    // Sorted depths are indexed at (1 - fill) of the way through, truncated: fill 1 gives the
    // shallowest sample, and fill 0.5 at tilt 0 gives index 191, in row 23 of 48, so the surface
    // sits near the body's middle.
    double q = std::clamp(1 - fill, 0.0, 1.0) * double(n - 1);
    return depth[size_t(q)];
}

void flaskBodyPath(cairo_t* cr)
{
    double x = lab::flaskX, n = lab::flaskNeckHalf, b = lab::flaskBaseHalf, bot = lab::flaskBottom;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x - n, lab::flaskNeckTop);
    cairo_line_to(cr, x - n, lab::flaskShoulder);
    cairo_line_to(cr, x - b + 3, bot - 9);
    cairo_curve_to(cr, x - b, bot - 4, x - b + 2, bot, x - b + 8, bot);
    cairo_line_to(cr, x + b - 8, bot);
    cairo_curve_to(cr, x + b - 2, bot, x + b, bot - 4, x + b - 3, bot - 9);
    cairo_line_to(cr, x + n, lab::flaskShoulder);
    cairo_line_to(cr, x + n, lab::flaskNeckTop);
    cairo_close_path(cr);
}

} // namespace

namespace lab {

void drawTubeShape(cairo_t* cr, double fill, unsigned color, double tilt)
{
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    tubeBodyPath(cr);
    rgb(cr, kGlass);
    cairo_fill(cr);
    // Nearly empty tubes skip the liquid pass.
    if (fill > 0.005) {
        cairo_save(cr);
        tubeBodyPath(cr);
        cairo_clip(cr);
        // Filling to 86% of the body keeps a full tube's surface below the rim.
        double level = liquidDepth(fill * 0.86, tilt);
        // Undoing the tilt makes the clip still follow the tube while the rectangle, whose top is
        // the world depth from liquidDepth, lies horizontal in the world; 400 wide and deep covers
        // the tube at any angle.
        cairo_rotate(cr, -tilt);
        cairo_rectangle(cr, -200, level, 400, 400);
        rgb(cr, color);
        cairo_fill(cr);
        cairo_rectangle(cr, -200, level, 400, 2.2);
        rgb(cr, 0xffffff, 0.45);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Shine down the left side.
    cairo_rectangle(cr, -tubeHalf + 2.2, tubeRimHeight + 5, 2.4, tubeLength - tubeRimHeight - 16);
    rgb(cr, 0xffffff, 0.85);
    cairo_fill(cr);
    tubeBodyPath(cr);
    strokeLine(cr, kOutline, 1.6);
    // The rim is drawn after the outline so it sits over the body's top end.
    roundRect(cr, -tubeRimHalf, 0, 2 * tubeRimHalf, tubeRimHeight, 1.5);
    fillLine(cr, kGlass, 1.5);
    cairo_restore(cr);
}

void drawRackTube(cairo_t* cr, int slot, double fill, unsigned color)
{
    cairo_save(cr);
    // Places the rim's top centre at the slot's x and the rack's rim height; rack tubes are never
    // tilted.
    cairo_translate(cr, tubeX(slot), tubeRimTop);
    drawTubeShape(cr, fill, color, 0);
    cairo_restore(cr);
}

void drawFlask(cairo_t* cr, const FlaskState& s)
{
    // A flask faded out entirely draws nothing.
    if (s.alpha <= 0.01)
        return;
    cairo_save(cr);
    // The whole flask is drawn into a group and painted once with its alpha, so overlapping parts
    // fade together instead of showing through each other.
    cairo_push_group(cr);
    // Swelling and shrinking happen about the middle of the body.
    const double midY = (flaskShoulder + flaskBottom) / 2;
    // Scale about (flaskX, midY), with the shake added as a sideways shift that is not scaled.
    cairo_translate(cr, flaskX + s.shake, midY);
    cairo_scale(cr, s.scale, s.scale);
    cairo_translate(cr, -flaskX, -midY);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    flaskBodyPath(cr);
    rgb(cr, kGlass);
    cairo_fill(cr);
    if (s.level > 0.005) {
        cairo_save(cr);
        flaskBodyPath(cr);
        cairo_clip(cr);
        // The surface goes from 2 above the bottom at level 0 up to the shoulder at level 1, e.g.
        // level 0.5 puts it halfway; levels above 1 stay at the shoulder.
        double top = flaskBottom - 2 - std::min(1.0f, s.level) * (flaskBottom - 2 - flaskShoulder);
        cairo_rectangle(cr, flask.x - 10, top, flask.w + 20, flask.h);
        rgb(cr, s.color);
        cairo_fill(cr);
        ellipse(cr, flaskX, top, 40, 2.2);
        rgb(cr, mixColor(s.color, 0xffffff, 0.45));
        cairo_fill(cr);
        if (s.swirl >= 0) {
            // A whirlpool: a spiral of lighter liquid.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            for (int i = 0; i <= 60; ++i) {
                // The spiral's radius grows from 2 to 27.2 over 61 points while its angle turns
                // 0.32 per step; swirl turns the whole spiral 14 radians per unit of phase, and
                // the 1.3 and 0.45 factors flatten it into a seen-from-the-side ellipse centred
                // between surface and bottom.
                double a = i * 0.32 + s.swirl * 14, r = 2 + i * 0.42;
                double x = flaskX + std::cos(a) * r * 1.3, y = (top + flaskBottom) / 2 + std::sin(a) * r * 0.45;
                if (i == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
            rgb(cr, mixColor(s.color, 0xffffff, 0.55));
            cairo_set_line_width(cr, 2.2);
            cairo_stroke(cr);
        }
        if (s.fizz >= 0) {
            for (int i = 0; i < 9; ++i) {
                // Each of the 9 bubbles rises with its own offset (i times 0.37) and wraps back to
                // the bottom; a fizz change of 0.4 takes a bubble through one whole rise.
                double t = std::fmod(s.fizz * 2.5 + i * 0.37, 1.0);
                // Horizontal place is fixed per bubble, spread 8, 16 or 24 either side by i % 3,
                // which also sets the radius from 1.6 to 3.6.
                double x = flaskX + std::sin(i * 2.3) * (8 + (i % 3) * 8);
                double y = flaskBottom - 6 - t * (flaskBottom - 6 - top);
                ellipse(cr, x, y, 1.6 + (i % 3), 1.6 + (i % 3));
                rgb(cr, 0xffffff, 0.75);
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
    }
    // Shine and outline.
    cairo_move_to(cr, flaskX - flaskNeckHalf + 3, flaskNeckTop + 6);
    cairo_line_to(cr, flaskX - flaskNeckHalf + 3, flaskShoulder + 2);
    cairo_line_to(cr, flaskX - flaskBaseHalf + 10, flaskBottom - 12);
    rgb(cr, 0xffffff, 0.85);
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    flaskBodyPath(cr);
    strokeLine(cr, kOutline, 2);
    roundRect(cr, flaskX - 12.5, flaskRimTop, 25, 5, 2);
    fillLine(cr, kGlass, 1.6);
    // Graduation marks.
    rgb(cr, 0x7aa0b0);
    cairo_set_line_width(cr, 1);
    for (int i = 0; i < 3; ++i) {
        // The marks sit at fixed stage heights 366, 356 and 346, not at heights derived from the
        // flask's shape constants.
        cairo_move_to(cr, flaskX + 6, 366 - i * 10);
        cairo_line_to(cr, flaskX + 14, 366 - i * 10);
    }
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    // Alpha is clamped to 0..1 before the group is painted.
    cairo_paint_with_alpha(cr, std::clamp(double(s.alpha), 0.0, 1.0));
    cairo_restore(cr);
}

void drawLabChairIcon(cairo_t* cr)
{
    // The armchair of the room, seen from the front.
    cairo_move_to(cr, -30, 22);
    cairo_line_to(cr, -30, -18);
    cairo_curve_to(cr, -30, -40, -14, -38, 0, -38);
    cairo_curve_to(cr, 14, -38, 30, -40, 30, -18);
    cairo_line_to(cr, 30, 22);
    cairo_close_path(cr);
    fillLine(cr, 0x2f7f86, 2.4);
    roundRect(cr, -26, 0, 52, 16, 6);
    fillLine(cr, 0x45a0a8, 2);
    for (double s : {-1.0, 1.0}) {
        roundRect(cr, s * 34 - 9, -6, 18, 32, 6);
        fillLine(cr, 0x2f7f86, 2);
        ellipse(cr, s * 34, -6, 10, 6);
        fillLine(cr, 0x45a0a8, 1.8);
    }
    for (double x : {-26.0, 26.0}) {
        cairo_rectangle(cr, x - 3, 26, 6, 8);
        fillLine(cr, 0x7a4b2a, 1.6);
    }
}

} // namespace lab

// device_ is declared before the layers, so it is built first and the bench lambda, which reads
// device_ through this, sees the lab's device.
LabPainter::LabPainter(const Device& roomDevice)
    : device_(lab::labDevice(roomDevice))
    , wall_(stillLayer(device_, true, drawWall))
    , bench_(stillLayer(device_, false, [this](cairo_t* cr) { drawBench(cr, device_); }))
{
}

LabPainter::~LabPainter()
{
    // The painter owns both layers; copying is deleted so they are freed once.
    cairo_surface_destroy(wall_);
    cairo_surface_destroy(bench_);
}

void LabPainter::draw(cairo_t* cr, const LabFrame& f) const
{
    // Drawing order sets what covers what, and the overlay images rely on the same order.
    paintLayer(cr, wall_, device_);
    lab::drawExperimentBehind(cr, f);

    // The dog stands behind the bench: body and head first, then his arms behind the rack.
    DogRig rig = rigDog(f.dog);
    cairo_save(cr);
    // The pose is in the armchair's stage units, so the dog is shifted down by dogDY here and
    // again for the paws.
    cairo_translate(cr, 0, lab::dogDY);
    drawDog(cr, f.dog, rig, false, false);
    drawDogArms(cr, f.dog, rig);
    cairo_restore(cr);

    paintLayer(cr, bench_, device_);
    // A negative fill marks a tube out of the rack (for example in a paw), so its slot is left
    // empty.
    for (int i = 0; i < 4; ++i)
        if (f.slotFill[size_t(i)] >= 0)
            lab::drawRackTube(cr, i, f.slotFill[size_t(i)], lab::tubeColors[size_t(i)]);
    lab::drawFlask(cr, f.flask);

    if (f.held >= 0) {
        // The paw holds the tube by its rim.
        Pt paw = f.heldLeft ? rig.pawL : rig.pawR;
        // The paw gets the same dogDY shift the dog was drawn with, so the tube lands in the drawn
        // paw.
        paw.y += lab::dogDY;
        cairo_save(cr);
        cairo_translate(cr, paw.x, paw.y);
        cairo_rotate(cr, f.heldTilt);
        // The tube hangs 3 units below the paw in its own rotated frame.
        cairo_translate(cr, 0, 3);
        if (f.stream > 0.01) {
            // Liquid running from the mouth (at the paw) down into the flask, behind the tube.
            cairo_save(cr);
            // The stream's points are stage coordinates of the paw and flask, so it is drawn after
            // toStage rather than in the tube's rotated frame.
            toStage(cr, device_);
            double bottom = lab::flaskBottom - 4;
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, paw.x, paw.y + 6);
            for (int i = 1; i <= 12; ++i) {
                // Twelve steps from 6 below the paw to 4 above the flask's bottom; x reaches
                // flaskX - 2 by step 4 and then falls straight, with a 1.2 wobble that moves as
                // stream changes and a width from 2.5 to 5.
                double y = paw.y + 6 + (bottom - paw.y - 6) * i / 12.0;
                double x = paw.x + (lab::flaskX - 2 - paw.x) * std::min(1.0, i / 4.0);
                cairo_line_to(cr, x + std::sin(i * 1.7 + f.stream * 9) * 1.2, y);
            }
            rgb(cr, f.heldColor);
            cairo_set_line_width(cr, 2.5 + 2.5 * f.stream);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // The tube is drawn after the stream so it covers the stream's start.
        lab::drawTubeShape(cr, f.heldFill, f.heldColor, f.heldTilt);
        cairo_restore(cr);
    }
    cairo_save(cr);
    cairo_translate(cr, 0, lab::dogDY);
    // Paws come after the held tube so they grip it from the front.
    drawDogPaws(cr, rig);
    drawDogEffects(cr, f.dog, rig);
    cairo_restore(cr);
    lab::drawExperimentInFront(cr, f, rig);
}
