#pragma once
// Drawing primitives shared by every painter of the generator: the palette of outlines and fur, filled and
// outlined shapes, limbs, centred text and stars. All sizes are in the units of the current cairo matrix.
#include "Stage.h"

#include <cairo.h>

#include <functional>

namespace draw {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLine = 2.0; // outline width in stage units

// The dog's palette; the outline colour is shared by every drawing so that rooms and props match him.
constexpr unsigned kOutline = 0x3a2415, kFur = 0xd69b5a, kFurDark = 0xa96a35, kEar = 0x7b4a2c, kCream = 0xf7e6c6,
                   kNose = 0x2a1c16, kMouth = 0x7a2230, kTongue = 0xec7484, kCollar = 0xd2343a, kTag = 0xf2c230,
                   kBlush = 0xf0a08a;

struct Pt {
    double x, y;
};

void rgb(cairo_t* cr, unsigned c, double a = 1.0);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Fills the current path and outlines it.
void fillLine(cairo_t* cr, unsigned fill, double width = kLine, double alpha = 1.0);
void strokeLine(cairo_t* cr, unsigned color, double width);
// A limb: a thick round-capped segment with an outline.
void capsule(cairo_t* cr, double x1, double y1, double x2, double y2, double w, unsigned fill);
Pt rotateAround(Pt p, Pt c, double a);
// Text centred on x; with a halo, a white rim keeps it readable over any background.
void text(cairo_t* cr, const char* s, double x, double y, double size, bool bold, unsigned color, double halo = 0);
void star(cairo_t* cr, double cx, double cy, double r, unsigned color);
// A straight-alpha colour mix of two 0xRRGGBB colours, t = 0 gives a.
unsigned mixColor(unsigned a, unsigned b, double t);

// Sets the matrix for drawing in stage units on a frame of the device.
void toStage(cairo_t* cr, const Device& d);
// A layer of the device's frame size that a painter draws once (in stage units) and reuses for every frame.
cairo_surface_t* stillLayer(const Device& d, bool opaque, const std::function<void(cairo_t*)>& drawLayer);
// Paints a still layer over the frame, and leaves the matrix in stage units.
void paintLayer(cairo_t* cr, cairo_surface_t* layer, const Device& d);

} // namespace draw
