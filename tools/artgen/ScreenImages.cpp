// Images that the screens' layouts name for their own controls: the pill behind text buttons, the offer
// screen's refresh button and the news dialog's panel. Their sizes are the frames the layouts give them.
#include "Draw.h"
#include "ImageKit.h"
#include "ScreenLayouts.h"

#include <cmath>

using namespace draw;

namespace {

// A glossy pill of w x h units.
DrawFn pill(double w, double h)
{
    return [w, h](cairo_t* cr) {
        double r = h / 2 - 2;
        roundRect(cr, 2, 2, w - 4, h - 4, r);
        // Deep enough that a white title reads on it, sheen included.
        verticalGradient(cr, 2, h - 2, 0x3576c4, 0x1a3f86);
        cairo_fill_preserve(cr);
        rgb(cr, kOutline);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        roundRect(cr, 5, 5, w - 10, h * 0.42, r - 3);
        rgb(cr, 0xffffff, 0.16);
        cairo_fill(cr);
    };
}

// Two arrows chasing each other round a circle, in a 100 x 100 box.
void refreshIcon(cairo_t* cr)
{
    ellipse(cr, 50, 50, 46, 46);
    verticalGradient(cr, 4, 96, 0x7ad86a, 0x3a9a2f);
    cairo_fill_preserve(cr);
    rgb(cr, 0xffffff);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = 0; k < 2; ++k) {
        double a0 = k * kPi + 0.35, a1 = a0 + kPi * 0.72;
        cairo_new_sub_path(cr);
        cairo_arc(cr, 50, 50, 24, a0, a1);
        strokeLine(cr, 0xffffff, 8);
        double ex = 50 + std::cos(a1) * 24, ey = 50 + std::sin(a1) * 24;
        double tx = -std::sin(a1), ty = std::cos(a1); // direction of travel
        double nx = std::cos(a1), ny = std::sin(a1);
        cairo_move_to(cr, ex + tx * 12, ey + ty * 12);
        cairo_line_to(cr, ex + nx * 10, ey + ny * 10);
        cairo_line_to(cr, ex - nx * 10, ey - ny * 10);
        cairo_close_path(cr);
        rgb(cr, 0xffffff);
        cairo_fill(cr);
    }
}

// A dark rounded panel with a light rim, w x h units, for the news dialog. The rim's outer edge is the
// image's edge, rounded by 21 units: a tablet's form sheet is clipped to the same corners.
DrawFn panel(double w, double h)
{
    return [w, h](cairo_t* cr) {
        roundRect(cr, 1.5, 1.5, w - 3, h - 3, 19.5);
        verticalGradient(cr, 1.5, h - 1.5, 0x2b3f4a, 0x16232b);
        cairo_fill_preserve(cr);
        rgb(cr, 0xffffff, 0.85);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        roundRect(cr, 7.5, 7.5, w - 15, h - 15, 13.5);
        rgb(cr, 0xffd86b, 0.5);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    };
}

} // namespace

void screenImages(ImageSink& sink)
{
    using namespace screens;
    sink.phone("formButton", int(kFormButtonPhone.w), int(kFormButtonPhone.h), kFormButtonPhone.w,
        pill(kFormButtonPhone.w, kFormButtonPhone.h));
    sink.render("formButtonIpad.png", int(kFormButtonTablet.w), int(kFormButtonTablet.h), kFormButtonTablet.w,
        pill(kFormButtonTablet.w, kFormButtonTablet.h));
    sink.phone("formButtonWide", int(kWideButtonPhone.w), int(kWideButtonPhone.h), kWideButtonPhone.w,
        pill(kWideButtonPhone.w, kWideButtonPhone.h));
    sink.render("formButtonWideIpad.png", int(kWideButtonTablet.w), int(kWideButtonTablet.h), kWideButtonTablet.w,
        pill(kWideButtonTablet.w, kWideButtonTablet.h));
    sink.phone("refresh", int(kRefreshPhone), int(kRefreshPhone), 100, refreshIcon);
    sink.render("refreshIpad.png", int(kRefreshTablet), int(kRefreshTablet), 100, refreshIcon);
    sink.phone("dialogBack", int(kNewsPanelPhone.w), int(kNewsPanelPhone.h), kNewsPanelPhone.w,
        panel(kNewsPanelPhone.w, kNewsPanelPhone.h));
    sink.render("dialogBackIpad.png", int(kNewsPanelTablet.w), int(kNewsPanelTablet.h), kNewsPanelTablet.w,
        panel(kNewsPanelTablet.w, kNewsPanelTablet.h));
    sink.render("offerBackIpad.png", int(kOfferPanelTablet.w), int(kOfferPanelTablet.h), kOfferPanelTablet.w,
        panel(kOfferPanelTablet.w, kOfferPanelTablet.h));
}
