#pragma once
// Draws one frame of the lab: the dog in his lab coat behind the bench, the rack of four tubes on the left,
// the flask on the right and whatever an experiment makes of it. The still parts (wall, bench, rack) are
// drawn once per device. The scene lays images over the rack and the flask, so every frame draws them with
// the same shapes that the images use, and in an order (arms behind the tubes, flask in front of the dog)
// that the images can copy.
#include "LabStage.h"
#include "Pose.h"

#include <cairo.h>

#include <array>

struct FlaskState {
    float level = 0; // liquid, 0 empty .. 1 up to the shoulder
    unsigned color = 0;
    float fizz = -1; // phase of rising bubbles; < 0 none
    float scale = 1; // about the middle of its base (an implosion shrinks it)
    float shake = 0; // sideways jitter in points
    float alpha = 1; // 0: gone (blown to pieces)
    float swirl = -1; // phase of a whirlpool in the liquid; < 0 none
};

struct LabFrame {
    Pose dog; // in the armchair's stage units: the lab draws him lower
    std::array<float, 4> slotFill{1, 1, 1, 1}; // liquid left in each tube of the rack; < 0: the tube is out
    int held = -1; // the tube in a paw, or -1
    bool heldLeft = false; // in his left paw (the screen's right) rather than his right
    float heldFill = 1;
    float heldTilt = 0; // radians about the paw; positive tips the bottom up to his right
    float stream = 0; // liquid running from the held tube into the flask (0..1)
    unsigned heldColor = 0;
    FlaskState flask;
    int experiment = -1; // lab::Experiment being shown, with its phase 0..1 and frame
    float phase = 0;
    int frame = 0;
    float notes = -1; // phase of whistled notes; < 0 none
    float refill = -1; // sparkles over refilling tubes (0..1); < 0 none
};

class LabPainter {
public:
    explicit LabPainter(const Device& roomDevice);
    ~LabPainter();
    LabPainter(const LabPainter&) = delete;
    LabPainter& operator=(const LabPainter&) = delete;

    void draw(cairo_t* cr, const LabFrame& f) const;
    // The lab's stage transform for this device (for images cut from the same geometry).
    const Device& device() const { return device_; }

private:
    Device device_;
    cairo_surface_t* wall_ = nullptr; // wall and shelves
    cairo_surface_t* bench_ = nullptr; // bench and the rack's frame, in front of the dog
};

namespace lab {
// Parts shared with the images, in lab stage units.
void drawRackTube(cairo_t* cr, int slot, double fill, unsigned color);
// A tube with its rim's top centre at the origin, pointing down +y, turned by tilt (the liquid stays level).
void drawTubeShape(cairo_t* cr, double fill, unsigned color, double tilt);
void drawFlask(cairo_t* cr, const FlaskState& s);
// The lab's armchair, small, for the way back to the room (centred on the origin, about 80 wide).
void drawLabChairIcon(cairo_t* cr);
} // namespace lab
