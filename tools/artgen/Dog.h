#pragma once
// The dog himself, shared by every room: where his joints are for a pose, his body, arms and paws, and the
// little effects around his head (stars, sleep, burp cloud, sweat, hearts...). Everything is in stage units
// of the living room; another room places him with a translation of its own.
#include "Draw.h"
#include "Pose.h"

#include <cairo.h>

struct DogRig {
    draw::Pt head;
    double bodyAngle, headAngle;
    draw::Pt neck, shoulderR, shoulderL, elbowR, elbowL, pawR, pawL;
    draw::Pt mouth; // where a bottle, a can or a tube meets his lips
};

DogRig rigDog(const Pose& p);
// Tail, body, legs and arms (both optional), collar, ears and head: everything a held prop goes in front of.
void drawDog(cairo_t* cr, const Pose& p, const DogRig& rig, bool legs = true, bool arms = true);
// The arms alone, for a room that puts something between his body and his arms.
void drawDogArms(cairo_t* cr, const Pose& p, const DogRig& rig);
// The paws, drawn last so that they hold props.
void drawDogPaws(cairo_t* cr, const DogRig& rig);
void drawDogEffects(cairo_t* cr, const Pose& p, const DogRig& rig);

// Where the "Z z z" of a sleeping dog floats, phase t in [0, 1): it rises from the top of his head up and
// to the right, so that it stays clear of the scene's buttons on the left and at the top of the screen.
struct SleepGlyph {
    double x, y, size, alpha;
};
SleepGlyph sleepGlyph(draw::Pt head, double t);
