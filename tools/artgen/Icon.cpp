#include "Icon.h"

#include "Dog.h"
#include "Draw.h"
#include "FrameWriter.h"
#include "Pose.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

using namespace draw;

namespace {

// The hicolor theme's usual sizes; 48 last.
constexpr int kSizes[] = {16, 22, 24, 32, 64, 128, 256, 512, 48};

// The part of the stage the tile shows, a square around a centre: his head with the ears and the collar below it;
// on the smallest tiles his face alone, so that eyes and nose still tell what he is.
struct View {
    double centreY, half;
};
constexpr View kPortrait{stage::headY + 12, 84}, kFace{stage::headY + 6, 60};
constexpr int kLargestFaceOnly = 32;

void drawIcon(cairo_t* cr, int size)
{
    // The tile leaves a margin, as the other icons of a menu do, and its corners are round.
    const double margin = std::round(size * 0.04), tile = size - 2 * margin;
    roundRect(cr, margin, margin, tile, tile, tile * 0.2);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, margin, 0, margin + tile);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0x45 / 255.0, 0xa0 / 255.0, 0xa8 / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0x21 / 255.0, 0x5c / 255.0, 0x61 / 255.0);
    cairo_set_source(cr, gradient);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gradient);
    cairo_clip(cr);

    // From here on in stage units, the shown part filling the tile.
    const View view = size <= kLargestFaceOnly ? kFace : kPortrait;
    const double scale = tile / (2 * view.half);
    cairo_translate(cr, margin + tile / 2, margin + tile / 2);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -stage::headX, -view.centreY);
    Pose pose;
    pose.smile = 1;
    pose.happyEyes = 0;
    pose.lookY = 0.2f;
    DogRig rig = rigDog(pose);
    drawDog(cr, pose, rig, false, false);
}

bool writeIcon(const std::filesystem::path& folder, int size)
{
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    std::filesystem::path dir = folder / name / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "artgen: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, size);
    cairo_destroy(cr);
    bool ok = writePng(surface, (dir / "tavrin.png").string());
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace

bool writeIcons(const std::filesystem::path& folder)
{
    // The build takes the 48x48 icon for the whole set: it is there only when every size was written.
    std::error_code ec;
    std::filesystem::remove(folder / "48x48" / "apps" / "tavrin.png", ec);
    for (int size : kSizes)
        if (!writeIcon(folder, size))
            return false;
    return true;
}
