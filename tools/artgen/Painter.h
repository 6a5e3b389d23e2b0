#pragma once
// Draws one frame of the room with the dog for one device. The still parts of the room are drawn once
// per device and reused for every frame.
#include "Pose.h"
#include "Stage.h"

#include <cairo.h>

class Painter {
public:
    explicit Painter(const Device& device);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Draws the whole frame into a surface of the device's pixel size.
    void draw(cairo_t* cr, const Pose& pose) const;

private:
    const Device& device_;
    cairo_surface_t* room_ = nullptr; // wall, floor, rug, lamp
    cairo_surface_t* chair_ = nullptr; // the armchair (over a falling picture, under the dog)
};
