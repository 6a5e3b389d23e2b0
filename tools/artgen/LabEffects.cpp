/*
 * Paints the effect layers that sit over the lab frames. lab::drawExperimentBehind lays a coloured
 * radial glow around the flask rim, and lab::drawExperimentInFront picks one painter by the
 * frame's experiment, then adds whistled notes and refill sparkles. Each painter times its parts
 * from the frame's phase with ramp windows between 0 and 1 and uses the frame index for flicker
 * and wobble. Per-particle variation comes from hash01, so the same LabFrame always renders the
 * same image. puff, burst, flameShape and note are the shared shape builders.
 */
#include "LabEffects.h"

#include "Draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace draw;

namespace {

// Every effect is anchored at the flask neck: its centre x and the top of its rim.
constexpr double kNeckX = lab::flaskX, kNeckY = lab::flaskRimTop;

// Gives 0 up to a, 1 from b on, and is linear between them; e.g. ramp(0.16, 0.12, 0.2) = 0.5.
// Every call here passes a < b. A product ramp(t,a,b) * (1 - ramp(t,c,d)) is an envelope that
// rises over a..b, holds, then falls over c..d.
double ramp(double t, double a, double b) { return std::clamp((t - a) / (b - a), 0.0, 1.0); }

// Deterministic pseudo-random numbers in [0, 1) for particle k.
double hash01(int k, int salt)
{
    // Mixes the particle index and the salt with 32-bit unsigned wraparound, so each salt gives a
    // separate stream of values for the same k.
    uint32_t h = uint32_t(k) * 2654435761u ^ uint32_t(salt) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps the low 24 bits and divides by 2^24, so the largest result is (2^24 - 1) / 2^24, just
    // under 1.
    return (h & 0xffffff) / 16777216.0;
}

// The balls go into a group and the finished cloud is painted once with alpha. Without the group,
// overlapping balls would stack their alpha and show darker seams.
void puff(cairo_t* cr, double x, double y, double r, unsigned color, double alpha)
{
    // A cloud: a few overlapping balls with an outline pass first.
    static const double balls[][3] = {{0, 0, 1}, {-0.7, 0.2, 0.7}, {0.7, 0.25, 0.75}, {-0.3, -0.55, 0.7},
        {0.4, -0.5, 0.65}};
    cairo_push_group(cr);
    for (const auto& b : balls) {
        // Outline pass: each ball is filled 1.6 larger in the outline colour first. The colour
        // pass then covers the inside, so only a rim around the union of the balls stays visible.
        ellipse(cr, x + b[0] * r, y + b[1] * r, b[2] * r + 1.6, b[2] * r + 1.6);
        rgb(cr, kOutline);
        cairo_fill(cr);
    }
    for (const auto& b : balls) {
        ellipse(cr, x + b[0] * r, y + b[1] * r, b[2] * r, b[2] * r);
        rgb(cr, color);
        cairo_fill(cr);
    }
    // A translucent white highlight on the upper left of the cloud.
    ellipse(cr, x - r * 0.3, y - r * 0.35, r * 0.35, r * 0.25);
    rgb(cr, 0xffffff, 0.35);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

// A star with 2 * points vertices spaced pi / points apart, e.g. 20 vertices 18 degrees apart for
// points = 10. Even vertices lie at 0.85 to 1.0 of r, jittered per vertex; odd vertices lie at
// 0.55 of r.
void burst(cairo_t* cr, double x, double y, double r, int points, unsigned outer, unsigned inner)
{
    // Starts a new sub-path so the first vertex is not joined to any current point.
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        double a = i * kPi / points, rr = i % 2 ? r * 0.55 : r * (0.85 + 0.15 * hash01(i, points));
        double px = x + std::cos(a) * rr, py = y + std::sin(a) * rr;
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    fillLine(cr, outer, 2);
    // A disc of the inner colour at 0.42 r covers the star's centre.
    ellipse(cr, x, y, r * 0.42, r * 0.42);
    rgb(cr, inner);
    cairo_fill(cr);
}

// ------------------------------------------------------------------------------------------------ smoke

void drawSmoke(cairo_t* cr, double t)
{
    // Puffs leave the neck one after another, swell and drift up and to the left over the dog, then thin out.
    double fade = 1 - ramp(t, 0.62, 0.86);
    // Sixteen puffs are born 0.028 apart from phase 0.12, the last at 0.54. A puff whose birth
    // phase has not come yet is skipped.
    for (int k = 0; k < 16; ++k) {
        double born = 0.12 + k * 0.028;
        double age = t - born;
        if (age <= 0)
            continue;
        // The drift is always negative, so every puff moves left, by 40 to 130 per unit of age
        // times 1.6, with a sine wobble of up to 6.
        double drift = -40 - 90 * hash01(k, 1);
        double x = kNeckX + drift * age * 1.6 + std::sin(age * 9 + k) * 6;
        double y = kNeckY - 8 - age * (180 + 90 * hash01(k, 2));
        // Radius grows with age and is capped at 46 in the call below. E.g. k = 0 at phase 0.62
        // has age 0.5 and an uncapped radius of 36 to 51.
        double r = 6 + age * (60 + 30 * hash01(k, 3));
        unsigned c = mixColor(0xa9c4a0, 0xd6dcd2, hash01(k, 4));
        puff(cr, x, y, std::min(r, 46.0), c, 0.92 * fade);
    }
}

// ------------------------------------------------------------------------------------------------ fire

void flameShape(cairo_t* cr, double x, double base, double w, double h, double lean)
{
    // A teardrop from (x - w, base) up to a tip at (x + lean, base - h) and back down to (x + w,
    // base). lean shifts only the upper part sideways.
    cairo_move_to(cr, x - w, base);
    cairo_curve_to(cr, x - w * 1.2, base - h * 0.45, x - w * 0.2 + lean * 0.5, base - h * 0.7, x + lean, base - h);
    cairo_curve_to(cr, x + w * 0.3 + lean * 0.5, base - h * 0.6, x + w * 1.3, base - h * 0.4, x + w, base);
    cairo_close_path(cr);
}

void drawFire(cairo_t* cr, double t, int frame)
{
    // Same rise (0.12 to 0.2) and fall (0.58 to 0.74) as the Gasoline glow in
    // drawExperimentBehind, so the glow tracks the flame.
    double grow = ramp(t, 0.12, 0.2) * (1 - ramp(t, 0.58, 0.74));
    if (grow > 0.01) {
        // Two sines of the frame index vary the height by up to about 18 percent.
        double flick = std::sin(frame * 2.1) * 0.12 + std::sin(frame * 3.7) * 0.06;
        double h = 150 * grow * (1 + flick), lean = std::sin(frame * 1.3) * 10 * grow;
        struct Layer {
            unsigned color;
            double w, h;
        } layers[] = {{0xff6a1a, 30, 1.0}, {0xffb42a, 21, 0.78}, {0xffe66a, 13, 0.55}, {0xeaff9a, 6, 0.3}};
        // Layers go from the widest outer one to the narrowest core, each painted over the last.
        // Each layer's lean is scaled by its height fraction, so the tips stay in line.
        for (const Layer& l : layers) {
            flameShape(cr, kNeckX, kNeckY + 4, l.w * (0.6 + 0.4 * grow), h * l.h, lean * l.h);
            fillLine(cr, l.color, 1.8);
        }
        // Tongues of flame breaking off at the top.
        for (int k = 0; k < 4; ++k) {
            // a cycles from 0 to 1 with the frame. Each tongue climbs from 0.8 h to 1.3 h above
            // the neck and shrinks as it goes.
            double a = std::fmod(frame * 0.23 + k * 0.27, 1.0);
            double x = kNeckX + lean + std::sin(k * 2.4 + frame) * 18;
            double y = kNeckY - h * (0.8 + a * 0.5);
            flameShape(cr, x, y + 14, 5 * (1 - a) + 1, 18 * (1 - a) + 4, 2);
            fillLine(cr, k % 2 ? 0xffb42a : 0xff6a1a, 1.4);
        }
    }
    // Smoke after the fire.
    double smoke = ramp(t, 0.6, 0.7) * (1 - ramp(t, 0.78, 0.9));
    // The loop condition ends the loop at once while the smoke envelope is faint. Each puff starts
    // its climb 0.02 later than the one before.
    for (int k = 0; k < 5 && smoke > 0.01; ++k) {
        double a = ramp(t, 0.6 + k * 0.02, 0.9);
        puff(cr, kNeckX + std::sin(k * 1.9) * 10 - a * 20, kNeckY - 20 - a * 120 - k * 12, 8 + a * 20, 0x8a8a8a,
            0.8 * smoke);
    }
}

// ------------------------------------------------------------------------------------------------ dragon

void drawDragonSprite(cairo_t* cr, double flap, bool breathe, double breath)
{
    // Draws in sprite coordinates: origin at the body centre, snout toward +x. drawDragon sets the
    // position, scale, mirroring and tilt.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const unsigned body = 0x4a74e0, light = 0xbfe0ff, wing = 0x6d93f0;
    // Tail with a spade tip.
    cairo_move_to(cr, -10, 4);
    cairo_curve_to(cr, -24, 10, -30, 4, -34, -6);
    // The tail path is stroked twice: a wide outline stroke, then a narrower body-coloured stroke
    // on the same curve.
    strokeLine(cr, kOutline, 6.5);
    cairo_move_to(cr, -10, 4);
    cairo_curve_to(cr, -24, 10, -30, 4, -34, -6);
    strokeLine(cr, body, 3.5);
    // Spade-shaped tip at the tail's end.
    cairo_move_to(cr, -34, -14);
    cairo_line_to(cr, -29, -6);
    cairo_line_to(cr, -38, -4);
    cairo_close_path(cr);
    fillLine(cr, 0xe0409a, 1.3);
    // Far wing, body, near wing.
    for (int w = 0; w < 2; ++w) {
        // w = 0 is the far wing: 0.75 size, shifted 6 right, darker. The body is drawn inside that
        // pass, so it sits between the far wing and the near wing. flap lifts the wing tips by up
        // to 12.
        double s = w == 0 ? 0.75 : 1.0, dx = w == 0 ? 6 : 0;
        cairo_move_to(cr, -2 + dx, -8);
        cairo_line_to(cr, -22 * s + dx, -30 * s - flap * 12);
        cairo_line_to(cr, -15 * s + dx, -20 * s - flap * 5);
        cairo_line_to(cr, -8 * s + dx, -28 * s - flap * 9);
        cairo_line_to(cr, -5 * s + dx, -17 * s - flap * 3);
        cairo_line_to(cr, 4 + dx, -10);
        cairo_close_path(cr);
        fillLine(cr, w == 0 ? mixColor(wing, 0x203060, 0.3) : wing, 1.4);
        if (w == 0) {
            ellipse(cr, 0, 0, 14, 11);
            fillLine(cr, body, 1.6);
            ellipse(cr, 3, 3, 9, 6.5);
            rgb(cr, light);
            cairo_fill(cr);
            // Two feet under the belly.
            for (double fx : {-5.0, 6.0}) {
                ellipse(cr, fx, 11, 4, 3);
                fillLine(cr, body, 1.3);
            }
        }
    }
    // Head: horns, snout, a big friendly eye.
    for (double hx : {9.0, 15.0}) {
        cairo_move_to(cr, hx - 2.5, -15);
        cairo_line_to(cr, hx - 1, -23);
        cairo_line_to(cr, hx + 2.5, -15);
        cairo_close_path(cr);
        fillLine(cr, 0xf7e6c6, 1.2);
    }
    // Head, then snout, nostril, eye white, pupil and smile, each drawn over the last.
    ellipse(cr, 14, -10, 10, 8);
    fillLine(cr, body, 1.6);
    ellipse(cr, 22, -6.5, 6.5, 4.6);
    fillLine(cr, body, 1.4);
    ellipse(cr, 25, -8, 1, 1);
    rgb(cr, kOutline);
    cairo_fill(cr);
    ellipse(cr, 14, -13, 3.6, 4.2);
    fillLine(cr, 0xffffff, 1.2);
    ellipse(cr, 15, -12.5, 1.8, 2.2);
    rgb(cr, kOutline);
    cairo_fill(cr);
    cairo_move_to(cr, 18, -4);
    cairo_curve_to(cr, 21, -2, 24, -2, 27, -4);
    strokeLine(cr, kOutline, 1.2);
    if (breathe && breath > 0) {
        // A small puff of flame from the snout.
        for (int k = 0; k < 3; ++k) {
            // As breath goes from 0 to 1, the three flame blobs spread out from 8 units past the
            // snout and swell.
            double d = 8 + k * 9 * breath;
            ellipse(cr, 28 + d, -6 - k * 2, 3 + k * 2.5 * breath, 2.5 + k * 2 * breath);
            fillLine(cr, k == 0 ? 0xffe66a : k == 1 ? 0xffb42a : 0xff6a1a, 1.2);
        }
    }
}

void drawDragon(cairo_t* cr, double t, int frame)
{
    // The dragon shows only between phase 0.08 and 0.92.
    if (t < 0.08 || t > 0.92)
        return;
    double x, y, scale = 1, angle = 0;
    bool facingLeft = false;
    // Four stages that join up. 0.08 to 0.32: climbs 26 from just below the rim, growing from 0.35
    // to full size and untilting. 0.32 to 0.46: hovers. Up to 0.7: rises 110 and drifts 20 left,
    // turning left past halfway. Up to 0.92: flies off, ending 280 further left and 80 higher.
    if (t < 0.32) {
        // Climbing out of the neck.
        double a = ramp(t, 0.08, 0.32);
        x = kNeckX;
        y = kNeckY + 10 - a * 26;
        scale = 0.35 + 0.65 * a;
        angle = -0.4 * (1 - a);
    } else if (t < 0.46) {
        x = kNeckX;
        y = kNeckY - 16;
    } else if (t < 0.7) {
        double a = ramp(t, 0.46, 0.7);
        x = kNeckX - 20 * a;
        y = kNeckY - 16 - a * 110 + std::sin(frame * 1.4) * 4;
        facingLeft = a > 0.5;
    } else {
        double a = ramp(t, 0.7, 0.92);
        x = kNeckX - 20 - a * 280;
        y = kNeckY - 126 - a * 80 + std::sin(frame * 1.4) * 4;
        facingLeft = true;
        angle = 0.2;
    }
    // Wings stay still while it climbs and flap with the frame afterwards.
    double flap = t < 0.32 ? 0 : std::sin(frame * 2.2);
    // The snout flame shows from 0.56 to 0.68. breath reaches full at 0.64 and holds there.
    bool breathe = t > 0.56 && t < 0.68;
    cairo_save(cr);
    if (t < 0.32) {
        // Still half inside the flask: only what is above the rim shows.
        cairo_rectangle(cr, -400, -400, 1200, 400 + kNeckY + 3);
        cairo_clip(cr);
    }
    cairo_translate(cr, x, y);
    // A negative x scale mirrors the sprite to face left. The 1.7 factor enlarges the whole
    // sprite.
    cairo_scale(cr, (facingLeft ? -scale : scale) * 1.7, scale * 1.7);
    cairo_rotate(cr, angle);
    drawDragonSprite(cr, flap, breathe, ramp(t, 0.56, 0.64));
    // Restores the state, dropping both the clip and the sprite transform before the sparkles.
    cairo_restore(cr);
    // Three sparkles circle on a 34 by 14 ellipse above the neck while it hovers.
    if (t > 0.3 && t < 0.5) {
        // Little sparkles of surprise around it.
        for (int k = 0; k < 3; ++k)
            star(cr, kNeckX + std::cos(k * 2.1 + t * 9) * 34, kNeckY - 30 + std::sin(k * 2.1 + t * 9) * 14, 4,
                0xbfe0ff);
    }
}

// ------------------------------------------------------------------------------------------------ implosion

void drawImplosion(cairo_t* cr, double t, int frame)
{
    // Suction lines rushing into the shrinking flask, then a pop.
    double suck = ramp(t, 0.08, 0.16) * (1 - ramp(t, 0.38, 0.42));
    // The centre sits halfway between the flask's shoulder and its bottom.
    double cx = kNeckX, cy = (lab::flaskShoulder + lab::flaskBottom) / 2;
    if (suck > 0.01) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Fourteen lines at even angles, each 26 long and pointing inward. Each starts its run at
        // a per-line offset and moves from radius 110 in to 40 every few frames. All the lines
        // share one path and one stroke.
        for (int k = 0; k < 14; ++k) {
            double a = k * 2 * kPi / 14 + 0.2;
            double run = std::fmod(frame * 0.3 + hash01(k, 7), 1.0);
            double r0 = 110 - run * 70, r1 = r0 - 26;
            cairo_move_to(cr, cx + std::cos(a) * r0, cy + std::sin(a) * r0 * 0.8);
            cairo_line_to(cr, cx + std::cos(a) * r1, cy + std::sin(a) * r1 * 0.8);
        }
        rgb(cr, 0xff8a2a, suck);
        cairo_set_line_width(cr, 3.2);
        cairo_stroke(cr);
    }
    // The pop starts as the suction fades out, from 0.4, and is gone by 0.56.
    double pop = ramp(t, 0.4, 0.44) * (1 - ramp(t, 0.5, 0.56));
    if (pop > 0.01) {
        burst(cr, cx, cy, 12 + 24 * pop, 10, 0xfff3a0, 0xffffff);
        text(cr, "POP!", cx, cy - 34 - 10 * pop, 14 + 8 * pop, true, 0xff6a1a, 3);
    }
}

// ------------------------------------------------------------------------------------------------ sparks

void drawSparks(cairo_t* cr, double t, int frame)
{
    static const unsigned colors[] = {0xffe66a, 0xff7ac8, 0x7ae8ff, 0xffffff, 0xb4ff6a};
    double life = 0.22;
    // Forty-six sparks, born at spread phases from 0.1 to 0.7. Each lives 0.22 of phase, and age
    // is normalised to 0..1 over that life.
    for (int k = 0; k < 46; ++k) {
        double born = 0.1 + 0.6 * hash01(k, 11);
        double age = (t - born) / life;
        if (age <= 0 || age >= 1)
            continue;
        // Launch angle is straight up plus or minus 1.1 radians.
        double a = -kPi / 2 + (hash01(k, 12) - 0.5) * 2.2;
        double v = 150 + 120 * hash01(k, 13);
        double tt = age * life * 3; // seconds of flight, a little fast
        double x = kNeckX + std::cos(a) * v * tt;
        // Ballistic path: launch velocity plus a downward pull of 260 tt^2, since y grows
        // downward.
        double y = kNeckY - 4 + std::sin(a) * v * tt + 260 * tt * tt;
        double r = 3.5 * (1 - age) + 1.5;
        star(cr, x, y, r + 1.5, colors[k % 5]);
        // A short trail.
        cairo_move_to(cr, x, y);
        // The trail points back along the launch direction. Its vertical part is bent by 1.4 tt,
        // so it tilts as the spark falls.
        cairo_line_to(cr, x - std::cos(a) * 8, y - (std::sin(a) - 1.4 * tt) * 8);
        rgb(cr, colors[k % 5], 0.7);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
    }
    // Crackle at the neck.
    if (t > 0.06 && t < 0.76 && frame % 2 == 0)
        burst(cr, kNeckX, kNeckY - 2, 9 + 3 * std::sin(frame), 8, 0xffe66a, 0xffffff);
}

// ------------------------------------------------------------------------------------------------ explosion

void drawBlast(cairo_t* cr, double t)
{
    // Glass pieces fly out from the flask, and later fly back to build it again.
    double out = ramp(t, 0.15, 0.3), back = ramp(t, 0.56, 0.72);
    // spread rises over 0.15 to 0.3 and returns to 0 over 0.56 to 0.72, so the shards end back on
    // the flask. Their rotation also scales with spread, so they unspin as they return.
    double spread = out * (1 - back);
    if (t > 0.14 && t < 0.74) {
        for (int k = 0; k < 16; ++k) {
            // Angles run from -0.05 pi to -0.95 pi, so the shards fly into the upper half only.
            double a = -kPi * (0.05 + 0.9 * hash01(k, 21));
            double d = (60 + 140 * hash01(k, 22)) * spread;
            double x = lab::flaskX + std::cos(a) * d, y = lab::flaskBottom - 40 + std::sin(a) * d * 0.9;
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, spread * 8 * hash01(k, 23));
            cairo_move_to(cr, -4, -3);
            cairo_line_to(cr, 5, -1);
            cairo_line_to(cr, 0, 6);
            cairo_close_path(cr);
            fillLine(cr, 0xe4f3f8, 1.2);
            cairo_restore(cr);
        }
    }
    // Flash window is 0.12 to 0.3, matching the Explosion glow in drawExperimentBehind.
    double flash = ramp(t, 0.12, 0.16) * (1 - ramp(t, 0.22, 0.3));
    if (flash > 0.01) {
        burst(cr, lab::flaskX, lab::flaskBottom - 40, 40 + 60 * flash, 12, 0xffd23f, 0xffffff);
        text(cr, "BOOM!", lab::flaskX - 10, lab::flaskBottom - 110, 22 + 10 * flash, true, 0xd2343a, 4);
    }
    double smoke = ramp(t, 0.18, 0.26) * (1 - ramp(t, 0.48, 0.62));
    for (int k = 0; k < 9 && smoke > 0.01; ++k) {
        double a = ramp(t, 0.18, 0.6);
        double x = lab::flaskX - 70 + k * 18 + std::sin(k * 2.7) * 10;
        double y = lab::flaskBottom - 60 - a * 90 - hash01(k, 24) * 50;
        puff(cr, x, y, 16 + a * 22 + 8 * hash01(k, 25), mixColor(0x6c6c70, 0xb0b0b4, hash01(k, 26)), 0.9 * smoke);
    }
    // A twinkle once the shards are back, from 0.7 to 0.86.
    double spark = ramp(t, 0.7, 0.74) * (1 - ramp(t, 0.8, 0.86));
    for (int k = 0; k < 4 && spark > 0.01; ++k)
        star(cr, lab::flaskX + std::cos(k * 1.6) * 30, lab::flaskBottom - 50 + std::sin(k * 1.6) * 24, 5 * spark + 2,
            0xfff3a0);
}

// ------------------------------------------------------------------------------------------------ notes

void note(cairo_t* cr, double x, double y, double s, unsigned color, bool twin)
{
    ellipse(cr, x, y, 4.2 * s, 3.2 * s);
    // This source colour stays set for every later fill and for the flag's stroke.
    rgb(cr, color);
    cairo_fill(cr);
    cairo_rectangle(cr, x + 3.2 * s, y - 16 * s, 1.6 * s, 16 * s);
    cairo_fill(cr);
    // A twin note adds a second head and stem, with a beam joining the two stem tops. A single
    // note gets a curved flag instead.
    if (twin) {
        ellipse(cr, x + 10 * s, y - 3 * s, 4.2 * s, 3.2 * s);
        cairo_fill(cr);
        cairo_rectangle(cr, x + 13.2 * s, y - 19 * s, 1.6 * s, 16 * s);
        cairo_fill(cr);
        cairo_move_to(cr, x + 3.2 * s, y - 16 * s);
        cairo_line_to(cr, x + 14.8 * s, y - 19 * s);
        cairo_line_to(cr, x + 14.8 * s, y - 15 * s);
        cairo_line_to(cr, x + 3.2 * s, y - 12 * s);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, x + 4.8 * s, y - 16 * s);
        cairo_curve_to(cr, x + 10 * s, y - 13 * s, x + 11 * s, y - 9 * s, x + 8 * s, y - 6 * s);
        cairo_set_line_width(cr, 1.6 * s);
        cairo_stroke(cr);
    }
}

} // namespace

namespace lab {

void drawExperimentBehind(cairo_t* cr, const LabFrame& f)
{
    unsigned glow = 0;
    double strength = 0;
    // Only four experiments get a glow. Any other leaves strength at 0 and returns before drawing.
    switch (f.experiment) {
    case Gasoline:
        glow = 0xff9a2a;
        strength = ramp(f.phase, 0.12, 0.2) * (1 - ramp(f.phase, 0.58, 0.74));
        break;
    case Dragon:
        glow = 0x7ab0ff;
        strength = ramp(f.phase, 0.0, 0.1) * (1 - ramp(f.phase, 0.3, 0.45));
        break;
    case Sparks:
        glow = 0xfff0a0;
        strength = ramp(f.phase, 0.05, 0.15) * (1 - ramp(f.phase, 0.65, 0.8)) * 0.8;
        break;
    case Explosion:
        glow = 0xffe070;
        strength = ramp(f.phase, 0.12, 0.16) * (1 - ramp(f.phase, 0.2, 0.35));
        break;
    default:
        break;
    }
    if (strength <= 0.01)
        return;
    double r = 200;
    // The gradient runs from radius 4 to 200 around the rim top, from alpha 0.7 * strength out to
    // 0. The disc filled below has the same 200 radius.
    cairo_pattern_t* g = cairo_pattern_create_radial(flaskX, flaskRimTop, 4, flaskX, flaskRimTop, r);
    cairo_pattern_add_color_stop_rgba(g, 0, ((glow >> 16) & 255) / 255.0, ((glow >> 8) & 255) / 255.0,
        (glow & 255) / 255.0, 0.7 * strength);
    cairo_pattern_add_color_stop_rgba(g, 1, ((glow >> 16) & 255) / 255.0, ((glow >> 8) & 255) / 255.0,
        (glow & 255) / 255.0, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, flaskX, flaskRimTop, r, 0, 2 * kPi);
    cairo_fill(cr);
    // Safe to free here: the source set on the context holds its own reference to the pattern.
    cairo_pattern_destroy(g);
}

void drawExperimentInFront(cairo_t* cr, const LabFrame& f, const DogRig& rig)
{
    switch (f.experiment) {
    case Smoke:
        drawSmoke(cr, f.phase);
        break;
    case Gasoline:
        drawFire(cr, f.phase, f.frame);
        break;
    case Dragon:
        drawDragon(cr, f.phase, f.frame);
        break;
    case Implode:
        drawImplosion(cr, f.phase, f.frame);
        break;
    case Sparks:
        drawSparks(cr, f.phase, f.frame);
        break;
    case Explosion:
        drawBlast(cr, f.phase);
        break;
    default:
        break;
    }
    // A negative notes value means no notes. Otherwise its fractional part drives the cycle.
    if (f.notes >= 0) {
        // Whistled notes leave his lips and float up to the left.
        Pt mouth = {rig.mouth.x, rig.mouth.y + dogDY};
        for (int k = 0; k < 3; ++k) {
            // Three notes staggered a third of a cycle apart. Over a cycle each drifts 60 left and
            // 70 up and grows. It fades over the last quarter: alpha (1 - a) * 4 is 1 at a = 0.75
            // and 0 at a = 1.
            double a = std::fmod(f.notes + k / 3.0, 1.0);
            double x = mouth.x - 20 - a * 60 + std::sin(a * 7 + k) * 6, y = mouth.y - 10 - a * 70;
            // The group lets a twin note's overlapping parts fade as one.
            cairo_push_group(cr);
            note(cr, x, y, 0.8 + a * 0.5, k == 1 ? 0x8a4ad0 : 0x2f63b8, k == 2);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, a < 0.75 ? 1.0 : (1 - a) * 4);
        }
    }
    // A negative refill value means no refill sparkles.
    if (f.refill >= 0) {
        // Sparkles over the tubes as they fill up again.
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2 && f.slotFill[size_t(i)] < 0.999f; ++k) {
                // Two sparkles per tube, one on each side, skipped once the tube is full. They
                // rise from 60 to 10 below the rim twice per unit of refill, largest halfway up.
                double a = std::fmod(f.refill * 2 + k * 0.5 + i * 0.21, 1.0);
                star(cr, tubeX(i) + (k ? 9 : -9), tubeRimTop + 10 + 50 * (1 - a), 3.5 * std::sin(a * kPi) + 0.5,
                    0xfff3a0);
            }
    }
}

} // namespace lab
