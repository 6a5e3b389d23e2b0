#include "Dog.h"

#include <algorithm>
#include <cmath>

using namespace draw;

namespace {

constexpr unsigned kCoat = 0xf6f8f9;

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
    if (p.soot > 0.01) {
        // Soot over the face after a bang; eyes, nose and mouth stay clean.
        cairo_save(cr);
        ellipse(cr, 0, -4, 54, 46);
        ellipse(cr, -34, 16, 20 + p.cheeks * 6, 18 + p.cheeks * 6);
        ellipse(cr, 34, 16, 20 + p.cheeks * 6, 18 + p.cheeks * 6);
        cairo_clip(cr);
        static const double blots[][3] = {{-22, -14, 26}, {20, -18, 24}, {-30, 18, 20}, {28, 16, 22}, {0, -32, 22},
            {0, 22, 18}};
        for (const auto& b : blots) {
            ellipse(cr, b[0], b[1], b[2], b[2] * 0.8);
            rgb(cr, 0x2b2622, 0.8 * std::min(1.0, double(p.soot)));
            cairo_fill(cr);
        }
        cairo_restore(cr);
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
    if (p.goggles > 0.5) {
        // Safety goggles pushed up on the forehead.
        cairo_move_to(cr, -52, -30);
        cairo_curve_to(cr, -30, -44, 30, -44, 52, -30);
        strokeLine(cr, kOutline, 7);
        cairo_move_to(cr, -52, -30);
        cairo_curve_to(cr, -30, -44, 30, -44, 52, -30);
        strokeLine(cr, 0x3a6f9a, 4.5);
        for (double s : {-1.0, 1.0}) {
            ellipse(cr, s * 15, -40, 12, 9);
            fillLine(cr, 0x3a6f9a, 1.8);
            ellipse(cr, s * 15, -40, 8.5, 6);
            rgb(cr, 0xbfe8f5);
            cairo_fill(cr);
            ellipse(cr, s * 15 - 3, -42, 3, 2);
            rgb(cr, 0xffffff, 0.9);
            cairo_fill(cr);
        }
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
    if (p.coat > 0.5) {
        // A white lab coat, open over the chest, with a pocket and a pen.
        cairo_save(cr);
        ellipse(cr, 0, -52, 50, 60);
        cairo_clip(cr);
        for (double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * 60, -120);
            cairo_line_to(cr, s * 8, -104);
            cairo_line_to(cr, s * 14, -70);
            cairo_line_to(cr, s * 6, 20);
            cairo_line_to(cr, s * 60, 20);
            cairo_close_path(cr);
            fillLine(cr, kCoat, 1.8);
        }
        roundRect(cr, 22, -64, 16, 14, 2);
        fillLine(cr, kCoat, 1.4);
        capsule(cr, 26, -70, 26, -60, 2.4, 0x2f63b8);
        cairo_restore(cr);
        ellipse(cr, 0, -52, 50, 60);
        rgb(cr, kOutline);
        cairo_set_line_width(cr, kLine);
        cairo_stroke(cr);
    }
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

void drawArm(cairo_t* cr, Pt shoulder, Pt elbow, Pt paw, bool sleeve)
{
    unsigned fill = sleeve ? kCoat : kFur;
    capsule(cr, shoulder.x, shoulder.y, elbow.x, elbow.y, 22, fill);
    capsule(cr, elbow.x, elbow.y, paw.x, paw.y, 20, fill);
    // Smooth the elbow joint.
    ellipse(cr, elbow.x, elbow.y, 10, 10);
    rgb(cr, fill);
    cairo_fill(cr);
    if (sleeve) {
        // A band of fur between the cuff and the paw.
        double d = std::hypot(paw.x - elbow.x, paw.y - elbow.y);
        if (d > 1) {
            double k = std::max(0.0, 1 - 12 / d);
            capsule(cr, elbow.x + (paw.x - elbow.x) * k, elbow.y + (paw.y - elbow.y) * k, paw.x, paw.y, 18, kFur);
        }
    }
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

} // namespace

DogRig rigDog(const Pose& p)
{
    DogRig r;
    Pt hip{stage::hipX, stage::hipY};
    r.bodyAngle = p.bodyRot;
    auto onBody = [&](Pt q) {
        Pt t = rotateAround(q, hip, r.bodyAngle);
        return Pt{t.x + p.bodyDX, t.y + p.bodyDY};
    };
    r.head = onBody({stage::headX + p.headX, stage::headY + p.headY});
    r.headAngle = r.bodyAngle + p.headRot;
    r.neck = onBody({160, 226});
    r.shoulderR = onBody({stage::shoulderRX, stage::shoulderRY});
    r.shoulderL = onBody({stage::shoulderLX, stage::shoulderLY});
    r.pawR = {p.pawRX, p.pawRY};
    r.pawL = {p.pawLX, p.pawLY};
    r.elbowR = elbowFor(r.shoulderR, r.pawR, -1);
    r.elbowL = elbowFor(r.shoulderL, r.pawL, 1);
    r.mouth = {r.head.x - std::sin(r.headAngle) * 22, r.head.y + std::cos(r.headAngle) * 22};
    return r;
}

void drawDog(cairo_t* cr, const Pose& p, const DogRig& r, bool legs, bool arms)
{
    drawTail(cr, p, r.bodyAngle);
    drawBody(cr, p, r.bodyAngle);
    if (legs) {
        drawLeg(cr, {stage::hipRX, stage::hipRY}, {p.footRX, p.footRY}, -1);
        drawLeg(cr, {stage::hipLX, stage::hipLY}, {p.footLX, p.footLY}, 1);
    }
    drawCollar(cr, r.neck, r.bodyAngle);
    {
        // Ears hang behind the head.
        cairo_save(cr);
        cairo_translate(cr, r.head.x, r.head.y);
        cairo_rotate(cr, r.headAngle);
        drawEar(cr, -1, p.earLiftR, p.earSwing);
        drawEar(cr, 1, p.earLiftL, p.earSwing);
        cairo_restore(cr);
    }
    drawHead(cr, p, r.head, r.headAngle);
    if (arms)
        drawDogArms(cr, p, r);
}

void drawDogArms(cairo_t* cr, const Pose& p, const DogRig& r)
{
    drawArm(cr, r.shoulderR, r.elbowR, r.pawR, p.coat > 0.5);
    drawArm(cr, r.shoulderL, r.elbowL, r.pawL, p.coat > 0.5);
}

void drawDogPaws(cairo_t* cr, const DogRig& r)
{
    drawPaw(cr, r.pawR, r.elbowR);
    drawPaw(cr, r.pawL, r.elbowL);
}

SleepGlyph sleepGlyph(Pt head, double t)
{
    // Straight up from the top of his head, drifting a little to the right: between the buttons on the left,
    // the banner at the top and the picture on the right. Each glyph grows as it rises and fades at the top.
    return {head.x + 6 + t * 26 + std::sin(t * 6) * 3, head.y - 54 - t * 48, 13 + t * 9, t < 0.8 ? 1.0 : (1 - t) * 5};
}

void drawDogEffects(cairo_t* cr, const Pose& p, const DogRig& rig)
{
    Pt head = rig.head;
    // The signs stay clear of the picture on the wall, up and to the right of the head.
    if (p.stars > 0) {
        for (int i = 0; i < 3; ++i) {
            double a = p.stars * 2 * kPi + i * 2 * kPi / 3;
            star(cr, head.x + std::cos(a) * 32, head.y - 54 + std::sin(a) * 10, 7, 0xffd84a);
        }
    }
    if (p.zzz >= 0) {
        for (int i = 0; i < 3; ++i) {
            SleepGlyph g = sleepGlyph(head, std::fmod(p.zzz + i / 3.0, 1.0));
            cairo_save(cr);
            cairo_push_group(cr);
            text(cr, "Z", g.x, g.y, g.size, true, 0x2f4f9a, 4);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, g.alpha);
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
            text(cr, "BURP!", head.x + 58, head.y - 14 - 6 * s, 12 + 8 * s, true, 0x4d8a2a, 3);
    }
    if (p.sweat > 0) {
        double x = head.x + 52, y = head.y - 28 + p.sweat * 10;
        cairo_move_to(cr, x, y - 10);
        cairo_curve_to(cr, x + 7, y, x + 6, y + 7, x, y + 7);
        cairo_curve_to(cr, x - 6, y + 7, x - 7, y, x, y - 10);
        fillLine(cr, 0x8fd3ff, 1.4);
    }
    // The "!" pops up at more than half its size and grows; between poses that fade it out it is gone, not a
    // miniature of itself.
    if (p.exclaim >= 0.5) {
        double s = std::min(1.0, (double)p.exclaim);
        text(cr, "!", head.x - 50, head.y - 46, 22 * s + 4, true, 0xd2343a, 3);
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
            double x = head.x + (i ? 56 : -56), y = head.y - 20 - t * 24, r = 5 + t * 2;
            cairo_move_to(cr, x, y + r);
            cairo_curve_to(cr, x - 2 * r, y - 0.2 * r, x - r, y - 1.6 * r, x, y - 0.6 * r);
            cairo_curve_to(cr, x + r, y - 1.6 * r, x + 2 * r, y - 0.2 * r, x, y + r);
            fillLine(cr, 0xf0607a, 1.2);
        }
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
