#pragma once
// What the experiments make of the flask (smoke, fire, a dragon, an implosion, sparks, a blast), the
// whistled notes and the sparkle of refilling tubes. Drawn in lab stage units.
#include "Dog.h"
#include "LabPainter.h"

#include <cairo.h>

namespace lab {
// Glows on the wall, behind the dog.
void drawExperimentBehind(cairo_t* cr, const LabFrame& f);
// Everything in front of him and the bench.
void drawExperimentInFront(cairo_t* cr, const LabFrame& f, const DogRig& rig);
} // namespace lab
