#include "Draw.h"

#include <algorithm>
#include <cmath>

namespace draw {

void rgb(cairo_t* cr, unsigned c, double a)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, a);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

void fillLine(cairo_t* cr, unsigned fill, double width, double alpha)
{
    rgb(cr, fill, alpha);
    cairo_fill_preserve(cr);
    rgb(cr, kOutline, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void strokeLine(cairo_t* cr, unsigned color, double width)
{
    rgb(cr, color);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void capsule(cairo_t* cr, double x1, double y1, double x2, double y2, double w, unsigned fill)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    rgb(cr, kOutline);
    cairo_set_line_width(cr, w + 2 * kLine);
    cairo_stroke(cr);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    rgb(cr, fill);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
}

Pt rotateAround(Pt p, Pt c, double a)
{
    double s = std::sin(a), co = std::cos(a);
    return {c.x + (p.x - c.x) * co - (p.y - c.y) * s, c.y + (p.x - c.x) * s + (p.y - c.y) * co};
}

void text(cairo_t* cr, const char* s, double x, double y, double size, bool bold, unsigned color, double halo)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
        bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
    if (halo > 0) {
        cairo_text_path(cr, s);
        rgb(cr, 0xffffff);
        cairo_set_line_width(cr, halo);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
    }
    rgb(cr, color);
    cairo_show_text(cr, s);
}

void star(cairo_t* cr, double cx, double cy, double r, unsigned color)
{
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        double a = -kPi / 2 + i * kPi / 5, rr = i % 2 ? r * 0.45 : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
    fillLine(cr, color, 1.2);
}

unsigned mixColor(unsigned a, unsigned b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    unsigned r = 0;
    for (int shift : {16, 8, 0}) {
        double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        r |= unsigned(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return r;
}

void toStage(cairo_t* cr, const Device& d)
{
    cairo_identity_matrix(cr);
    cairo_scale(cr, d.pixelsPerPoint, d.pixelsPerPoint);
    cairo_translate(cr, d.stageX, d.stageY);
    cairo_scale(cr, d.stageScale, d.stageScale);
}

cairo_surface_t* stillLayer(const Device& d, bool opaque, const std::function<void(cairo_t*)>& drawLayer)
{
    cairo_surface_t* s = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, d.width,
        d.height);
    cairo_t* cr = cairo_create(s);
    toStage(cr, d);
    drawLayer(cr);
    cairo_destroy(cr);
    return s;
}

void paintLayer(cairo_t* cr, cairo_surface_t* layer, const Device& d)
{
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, layer, 0, 0);
    cairo_paint(cr);
    toStage(cr, d);
}

} // namespace draw
