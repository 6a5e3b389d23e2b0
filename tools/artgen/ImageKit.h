#pragma once
// Writing the bundle's PNG images: a sink that renders a drawing at a pixel size and records what it wrote,
// and the pieces several images share (the round glossy button face, centred bold text).
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ImageInfo {
    std::string name;
    int width, height;
};

using DrawFn = std::function<void(cairo_t*)>;

class ImageSink {
public:
    explicit ImageSink(std::filesystem::path bundle)
        : bundle_(std::move(bundle))
    {
    }

    // `name`, w x h pixels, of a drawing `units` wide (the drawing is scaled evenly to the width).
    void render(const std::string& name, int w, int h, double units, const DrawFn& draw);
    // A phone image of w x h points ("base.png") and its twin for scale-2 screens ("base@2x.png").
    void phone(const std::string& base, int w, int h, double units, const DrawFn& draw);
    // A phone image, its "@2x" twin, and the tablet's "baseIpad.png" at tw x th.
    void phoneAndTablet(const std::string& base, int w, int h, int tw, int th, double units, const DrawFn& draw);

    const std::vector<ImageInfo>& images() const { return images_; }
    bool ok() const { return ok_; }

private:
    std::filesystem::path bundle_;
    std::vector<ImageInfo> images_;
    bool ok_ = true;
};

// A round glossy button face with a white rim, in a 100 x 100 box.
void buttonFace(cairo_t* cr, unsigned top, unsigned bottom);
// Bold text centred on cx.
void centredText(cairo_t* cr, const char* s, double cx, double baseline, double size, unsigned color);
// A vertical two-colour gradient as the cairo source.
void verticalGradient(cairo_t* cr, double y0, double y1, unsigned top, unsigned bottom);

// The images of the rooms, the lab, the store and the other screens.
void roomImages(ImageSink& sink);
void labImages(ImageSink& sink);
void storeImages(ImageSink& sink);
void screenImages(ImageSink& sink);
