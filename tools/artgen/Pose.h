#pragma once
// One drawing of the scene: every moving part of the dog, its props and the room as plain numbers,
// so that animations are written as key poses and in-betweens are a field-wise blend.
//
// Sides: "R" is the dog's own right (the screen's left), "L" the dog's own left (the screen's right).

#include "Stage.h"

// The fields stand in groups, a line each.
// clang-format off
#define POSE_FIELDS(X)                                                                             \
    /* body, pivoting on the seat */                                                               \
    X(bodyRot, 0) X(bodyDX, 0) X(bodyDY, 0) X(bellyDent, 0)                                        \
    /* head */                                                                                     \
    X(headX, 0) X(headY, 0) X(headRot, 0) X(headSquash, 0)                                         \
    X(eyeOpen, 1) X(lookX, 0) X(lookY, 0) X(squint, 0) X(dizzy, 0) X(crossEyed, 0) X(happyEyes, 0) \
    X(brow, 0) X(browTilt, 0)                                                                      \
    X(mouthOpen, 0) X(smile, 0.6f) X(tongue, 0) X(cheeks, 0) X(mouthRound, 0)                      \
    X(earLiftR, 0) X(earLiftL, 0) X(earSwing, 0)                                                   \
    /* paws (absolute stage points; the arms follow by inverse kinematics) and feet */             \
    X(pawRX, stage::restPawRX) X(pawRY, stage::restPawY)                                           \
    X(pawLX, stage::restPawLX) X(pawLY, stage::restPawY)                                           \
    X(footRX, stage::footRX) X(footRY, stage::footY)                                               \
    X(footLX, stage::footLX) X(footLY, stage::footY)                                               \
    X(tail, 0)                                                                                     \
    /* newspaper: 0 folded on the floor, 1 held between the paws */                                \
    X(paper, 0) X(paperOpen, 0) X(paperShake, 0) X(paperTurn, -1) X(paperDent, 0)                  \
    X(paperDroop, 0)                                                                               \
    /* telephone: handset 0 on its cradle, 1 in the left paw */                                    \
    X(handset, 0) X(ring, 0)                                                                       \
    /* bottle and can, held in the left paw when >= 0.5 */                                         \
    X(bottle, 0) X(bottleTilt, 0) X(bottleFill, 1) X(can, 0) X(canTilt, 0)                         \
    /* the picture on the wall */                                                                  \
    X(picAngle, 0) X(picFall, 0) X(picAlpha, 1) X(shards, 0)                                       \
    /* effects (phases; < 0 or 0 means none) */                                                    \
    X(stars, 0) X(zzz, -1) X(burpCloud, 0) X(sweat, 0) X(giggle, 0) X(exclaim, 0) X(hearts, 0)     \
    X(motion, 0)                                                                                   \
    /* the lab: a white coat, goggles up on the forehead, soot on the face */                      \
    X(coat, 0) X(goggles, 0) X(soot, 0)
// clang-format on

struct Pose {
#define POSE_DECLARE(name, value) float name = float(value);
    POSE_FIELDS(POSE_DECLARE)
#undef POSE_DECLARE
};

inline Pose blend(const Pose& a, const Pose& b, float t)
{
    Pose r;
#define POSE_BLEND(name, value) r.name = a.name + (b.name - a.name) * t;
    POSE_FIELDS(POSE_BLEND)
#undef POSE_BLEND
    return r;
}
