#include "ImageKit.h"

#include "Draw.h"
#include "FrameWriter.h"

using namespace draw;

void ImageSink::render(const std::string& name, int w, int h, double units, const DrawFn& draw)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, w / units, w / units);
    draw(cr);
    cairo_destroy(cr);
    if (writePng(s, (bundle_ / name).string()))
        images_.push_back({name, w, h});
    else
        ok_ = false;
    cairo_surface_destroy(s);
}

void ImageSink::phone(const std::string& base, int w, int h, double units, const DrawFn& draw)
{
    render(base + ".png", w, h, units, draw);
    render(base + "@2x.png", w * 2, h * 2, units, draw);
}

void ImageSink::phoneAndTablet(const std::string& base, int w, int h, int tw, int th, double units, const DrawFn& draw)
{
    phone(base, w, h, units, draw);
    render(base + "Ipad.png", tw, th, units, draw);
}

void centredText(cairo_t* cr, const char* s, double cx, double baseline, double size, unsigned color)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, baseline);
    rgb(cr, color);
    cairo_show_text(cr, s);
}

void buttonFace(cairo_t* cr, unsigned top, unsigned bottom)
{
    cairo_arc(cr, 50, 50, 46, 0, 2 * kPi);
    rgb(cr, 0xffffff);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 8, 0, 92);
    cairo_pattern_add_color_stop_rgb(g, 0, ((top >> 16) & 255) / 255.0, ((top >> 8) & 255) / 255.0,
        (top & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1, ((bottom >> 16) & 255) / 255.0, ((bottom >> 8) & 255) / 255.0,
        (bottom & 255) / 255.0);
    cairo_arc(cr, 50, 50, 41, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_translate(cr, 50, 30);
    cairo_scale(cr, 30, 14);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    rgb(cr, 0xffffff, 0.22);
    cairo_fill(cr);
    cairo_arc(cr, 50, 50, 46, 0, 2 * kPi);
    rgb(cr, 0x3a2415);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, unsigned top, unsigned bottom)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(g, 0, ((top >> 16) & 255) / 255.0, ((top >> 8) & 255) / 255.0,
        (top & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1, ((bottom >> 16) & 255) / 255.0, ((bottom >> 8) & 255) / 255.0,
        (bottom & 255) / 255.0);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}
