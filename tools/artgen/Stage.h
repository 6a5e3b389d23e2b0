#pragma once
// Where things stand in the room. Everything is drawn in "stage" coordinates, which are the points of a
// 320x480 phone screen; a tablet shows the same stage scaled up and shifted so that the picture on the
// wall lands on the tablet's picture rectangle.
#include <string>
#include <vector>

struct Rect {
    double x, y, w, h;
};

struct Device {
    std::string root; // frame folder root in the bundle
    std::string kind; // "tablet" or "phone" (layout file)
    int width, height; // frame size in pixels
    double pixelsPerPoint; // 2 on a retina phone
    double stageScale; // points per stage unit
    double stageX, stageY; // stage origin in points
};

// One for each device kind (kDeviceKinds), in its order.
const std::vector<Device>& devices();

namespace stage {
// The picture hangs on a string from a nail above its frame, inside the scene's fixed picture rectangle (205,
// 26, 76, 89) and below the 50 points that an ad banner takes at the top of a phone's screen. It swings about
// the nail: the string is long enough that the frame's top corners stay below the nail at the widest swing
// (kPictureMaxTilt), and the frame is small enough that its corners stay on a phone's screen there.
constexpr Rect picture{213, 74, 60, 38};
constexpr double nailX = 243, nailY = 52;
constexpr double kPictureMaxTilt = 30; // degrees, at the swing's widest angle band (75)
// Swing zone: wider than the frame, centred on it, so the finger's x maps onto -75..75.
constexpr Rect pictureSwing{175, 14, 136, 108};

constexpr double hipX = 160, hipY = 335; // body pivot
constexpr double headX = 160, headY = 168; // head centre at rest
constexpr double shoulderRX = 124, shoulderRY = 250; // dog's right shoulder (screen left)
constexpr double shoulderLX = 196, shoulderLY = 250;
constexpr double hipRX = 140, hipRY = 326, hipLX = 180, hipLY = 326;
constexpr double upperArm = 44, foreArm = 44;

// Rest positions of the paws (on the armrests) and the feet (over the seat's edge).
constexpr double restPawRX = 70, restPawLX = 250, restPawY = 276;
constexpr double footRX = 131, footLX = 189, footY = 398;

// The side table and the telephone on it stand right of the armchair and inside the phone's screen: the
// table's top ends at x 315, the handset lying on the base at 316.
constexpr Rect table{279, 298, 34, 102}; // side table (top at y)
constexpr Rect phoneBase{279, 276, 34, 22}; // telephone on the table
constexpr Rect paperOnFloor{8, 382, 60, 28}; // folded newspaper
// The open newspaper in the reading pose; the paws hold the middle of its side edges.
constexpr Rect readingPaper{85, 171, 150, 126};
} // namespace stage

// The zones and buttons of the scene per device kind, in points of that device.
struct LayoutEntry {
    std::string key;
    Rect frame;
    std::string image; // buttons only
};
std::vector<LayoutEntry> layoutZones(const Device& d);
std::vector<LayoutEntry> layoutButtons(const Device& d);
Rect stageToPoints(const Device& d, Rect r);
