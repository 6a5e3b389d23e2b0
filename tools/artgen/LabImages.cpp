// The lab's images: tube buttons and the chair along the bottom, and the images the scene lays over the
// frames: an empty tube over each tube zone, and the flask with one colour or a mix over the flask view.
// The overlays are drawn with the frames' own shapes, so they cover the drawn tubes and flask exactly.
#include "Draw.h"
#include "ImageKit.h"
#include "LabAnimations.h"
#include "LabPainter.h"

#include <functional>

using namespace draw;

namespace {

// The lab's buttons stand a little smaller than their 100-unit square and low in it: the count above a tube
// button (its glyphs' ink reaching 7 points, 4 pixels on a tablet, below the button's top edge) stays clear of
// the face, which begins 15 units down (9 points, 18 pixels), and the face ends 5 units above the square's
// bottom, which is the screen's bottom edge.
void lowerFace(cairo_t* cr, const std::function<void(cairo_t*)>& draw)
{
    const double radius = 40, scale = radius / 47.5;
    cairo_save(cr);
    cairo_translate(cr, 50, 15 + radius);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -50, -50);
    draw(cr);
    cairo_restore(cr);
}

DrawFn tubeButton(unsigned color)
{
    return [color](cairo_t* cr) {
        lowerFace(cr, [color](cairo_t* cr) {
            buttonFace(cr, 0xf4fbff, 0xa9cfdc);
            cairo_translate(cr, 40, 17);
            cairo_rotate(cr, -0.45);
            cairo_scale(cr, 0.92, 0.92);
            lab::drawTubeShape(cr, 1, color, -0.45);
        });
    };
}

void chairButton(cairo_t* cr)
{
    lowerFace(cr, [](cairo_t* cr) {
        buttonFace(cr, 0xffd9a0, 0xe0902a);
        cairo_translate(cr, 50, 50);
        cairo_scale(cr, 0.78, 0.78);
        lab::drawLabChairIcon(cr);
    });
}

// A part of the lab's stage cut out at `r`: the drawing's origin is the rectangle's corner.
DrawFn cutOut(Rect r, const std::function<void(cairo_t*)>& draw)
{
    return [r, draw](cairo_t* cr) {
        cairo_translate(cr, -r.x, -r.y);
        draw(cr);
    };
}

} // namespace

void labImages(ImageSink& sink)
{
    for (int c = 0; c < 4; ++c) {
        std::string name = lab::colorNames[size_t(c)];
        unsigned color = lab::tubeColors[size_t(c)];
        sink.phone(name + "-60", 60, 60, 100, tubeButton(color));
        sink.render(name + "-120.png", 120, 120, 100, tubeButton(color));
    }
    sink.phone("chair-60", 60, 60, 100, chairButton);
    sink.render("chair-120.png", 120, 120, 100, chairButton);

    // Empty tubes over the zones, tube1 to tube4: a zone is 28 x 86 points on phones, twice on the tablet.
    for (int i = 0; i < 4; ++i) {
        Rect z = lab::tubeZones[size_t(i)];
        DrawFn empty = cutOut(z, [i](cairo_t* cr) { lab::drawRackTube(cr, i, 0, lab::tubeColors[size_t(i)]); });
        std::string base = "tube" + std::to_string(i + 1);
        sink.phoneAndTablet(base, int(z.w), int(z.h), int(z.w * 2), int(z.h * 2), z.w, empty);
    }
    // The flask after one pour ("lab_tube_<colour>_0023") and after each mix.
    const Rect f = lab::flask;
    for (int c = 0; c < 4; ++c) {
        FlaskState s;
        s.level = lab::kPourLevel;
        s.color = lab::tubeColors[size_t(c)];
        sink.phoneAndTablet(std::string("lab_tube_") + lab::colorNames[size_t(c)] + "_0023", int(f.w), int(f.h),
            int(f.w * 2), int(f.h * 2), f.w, cutOut(f, [s](cairo_t* cr) { lab::drawFlask(cr, s); }));
    }
    for (const lab::Mix& m : lab::mixes) {
        FlaskState s;
        s.level = lab::kMixLevel;
        s.color = m.color;
        sink.phoneAndTablet(m.flaskName, int(f.w), int(f.h), int(f.w * 2), int(f.h * 2), f.w,
            cutOut(f, [s](cairo_t* cr) { lab::drawFlask(cr, s); }));
    }
}
