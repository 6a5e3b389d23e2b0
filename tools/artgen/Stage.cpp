/*
 * Derives per-device geometry from the stage: devices() builds each Device once from
 * platform::kDeviceKinds, stageToPoints maps a stage rectangle into that device's points, and
 * layoutZones and layoutButtons use a Device's kind, stage scale and origin to place the scene's
 * tap zones and bottom buttons.
 */
#include "Stage.h"

#include "Platform/Foundation/DeviceKind.h"

#include <cmath>

const std::vector<Device>& devices()
{
    // Built once on first call, so the returned reference stays valid and keeps kDeviceKinds'
    // order.
    static const std::vector<Device> all = [] {
        std::vector<Device> out;
        for (const platform::DeviceKind& kind : platform::kDeviceKinds) {
            Device d{std::string(kind.frames), kind.tablet ? "tablet" : "phone", int(kind.width * kind.scale),
                int(kind.height * kind.scale), kind.scale, 1.0, 0, 0};
            // A phone's points are the stage's. The tablet's stage is scaled by 2.07 and moved so that the picture's
            // frame covers (469, 77, 158, 184).
            if (kind.tablet) {
                d.stageScale = 2.07;
                // The origin sends stage point (205, 26) to (469, 77): 469 - 424.35 gives stageX
                // 44.65, and 77 - 53.82 gives stageY 23.18.
                d.stageX = 469 - 205 * 2.07;
                d.stageY = 77 - 26 * 2.07;
            }
            out.push_back(d);
        }
        return out;
    }();
    return all;
}

Rect stageToPoints(const Device& d, Rect r)
{
    // Both corners are rounded, not the size, so touching rectangles keep a shared edge; for
    // tablet x 205, w 76: x0 469, x1 round(626.32) 626, w 157.
    double x0 = std::round(d.stageX + r.x * d.stageScale);
    double y0 = std::round(d.stageY + r.y * d.stageScale);
    double x1 = std::round(d.stageX + (r.x + r.w) * d.stageScale);
    double y1 = std::round(d.stageY + (r.y + r.h) * d.stageScale);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<LayoutEntry> layoutZones(const Device& d)
{
    // Zones are named as seen on screen ("leftArm" is the arm on the screen's left, the dog's right arm).
    using namespace stage;
    std::vector<LayoutEntry> z = {
        {"head", {headX - 68, headY - 60, 136, 116}, ""},
        {"stomach", {hipX - 34, shoulderRY - 10, 68, 88}, ""},
        {"leftArm", {restPawRX - 24, shoulderRY - 16, shoulderRX + 2 - (restPawRX - 24), 68}, ""},
        {"rightArm", {shoulderLX - 2, shoulderLY - 16, restPawLX + 24 - (shoulderLX - 2), 68}, ""},
        {"leftLeg", {footRX - 25, hipRY + 4, 50, footY + 14 - (hipRY + 4)}, ""},
        {"rightLeg", {footLX - 25, hipLY + 4, 50, footY + 14 - (hipLY + 4)}, ""},
        {"newsPaper", {paperOnFloor.x - 4, paperOnFloor.y - 6, paperOnFloor.w + 8, paperOnFloor.h + 12}, ""},
        {"readingMode", readingPaper, ""},
        {"telephoneImage", {phoneBase.x - 3, phoneBase.y - 14, phoneBase.w + 6, phoneBase.h + 20}, ""},
        {"picture", pictureSwing, ""},
    };
    for (auto& e : z)
        e.frame = stageToPoints(d, e.frame);
    // The fixed picture rectangle the scene uses for taps, exactly as the scene has it.
    z.push_back({"pictureRect", d.kind == "tablet" ? Rect{469, 77, 158, 184} : Rect{205, 26, 76, 89}, ""});
    return z;
}

std::vector<LayoutEntry> layoutButtons(const Device& d)
{
    bool tablet = d.kind == "tablet";
    double size = tablet ? 120 : 60, y = tablet ? 904 : 420, step = tablet ? 161 : 65;
    std::string suffix = tablet ? "-120.png" : "-60.png";
    const char* keys[] = {"telephone", "drink", "eat", "burp", "lab"};
    const char* images[] = {"phoneGreen", "btnDrink", "btnEat", "btnBurp", "btnLab"};
    std::vector<LayoutEntry> b;
    for (int i = 0; i < 5; ++i)
        b.push_back({keys[i], {i * step, y, size, size}, std::string(images[i]) + suffix});
    return b;
}
