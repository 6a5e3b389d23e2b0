#pragma once
// Where things stand in the lab, in points of the phone screen (the lab's "stage"). The scene puts its
// tube zones, flask view and buttons at fixed frames; the tablet shows this stage scaled by 2 and moved by
// (64, 64), which is exactly how its fixed frames relate to the phone's. The images laid over the frames
// (empty tubes, filled flasks) are drawn with the same geometry, so they cover the drawn tubes and flask.
#include "Stage.h"

#include <array>
#include <string>

namespace lab {

// The tube zones over the rack and the flask view (the scene's fixed frames).
constexpr std::array<Rect, 4> tubeZones = {
    {{35, 276, 28, 86}, {63, 276, 28, 86}, {89, 276, 28, 86}, {118, 276, 28, 86}}};
constexpr Rect flask{203, 291, 75, 87};

// A tube standing in the rack: its rim's top edge, its body's half width and its rounded bottom.
constexpr double tubeRimTop = 279, tubeRimHalf = 9.5, tubeRimHeight = 4, tubeHalf = 7.5, tubeBottom = 359.5;
constexpr double tubeLength = tubeBottom - tubeRimTop;
inline double tubeX(int slot) { return tubeZones[size_t(slot)].x + tubeZones[size_t(slot)].w / 2; }

// The flask: rim, neck and the wide conical body, centred on the flask view.
constexpr double flaskX = flask.x + flask.w / 2, flaskRimTop = 292, flaskNeckTop = 296, flaskShoulder = 322,
                 flaskBottom = 376, flaskNeckHalf = 9.5, flaskBaseHalf = 33.5;

// The bench's top surface; the dog stands behind it, shifted down from his armchair place by dogDY.
constexpr double benchTop = 350, benchFront = 382, dogDY = 16;

// The scene's buttons along the bottom, in points of the device kind: the four tubes, then the chair. The
// cabinet under the bench has a drawer behind each, and each tube's count stands on its drawer's front.
constexpr std::array<Rect, 5> phoneButtons = {
    {{0, 420, 60, 60}, {64, 420, 60, 60}, {128, 420, 60, 60}, {192, 420, 60, 60}, {256, 420, 60, 60}}};
constexpr std::array<Rect, 5> tabletButtons = {
    {{0, 904, 120, 120}, {161, 904, 120, 120}, {322, 904, 120, 120}, {483, 904, 120, 120}, {644, 904, 120, 120}}};

// Tube colours in the scene's order (yellow 0, green 1, cyan 2, magenta 3).
constexpr std::array<unsigned, 4> tubeColors = {0xffd23f, 0x62c44c, 0x3cc6ec, 0xe0409a};
extern const std::array<const char*, 4> colorNames;

// The six experiments, in the scene's order, and what each pair of tubes makes.
enum Experiment { Smoke, Gasoline, Dragon, Implode, Sparks, Explosion };
struct Mix {
    int a, b; // the two tubes
    Experiment experiment;
    const char* folder; // the experiment's frame folder
    const char* flaskName; // the mix's flask image (phone name)
    unsigned color;
};
extern const std::array<Mix, 6> mixes;
const Mix& mixOf(int first, int second);

// The lab's stage on a device of the room: phones as the room, the tablet at 2x + (64, 64).
Device labDevice(const Device& room);

} // namespace lab
