#pragma once

#include "Platform/UI/Geometry.h"
#include "Platform/UI/Image.h"

#include <memory>

namespace platform {

class Canvas;

// An offscreen, transparent canvas measured in points, for composing images (glyph strips, frames):
// images drawn into it blend "source over" at their size in points, and the result keeps the
// canvas's scale. A none image draws nothing. A canvas of zero or negative size holds nothing and
// gives none as its image.
class ImageContext {
public:
    ImageContext(Size size, double scale = 1.0);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    bool isValid() const { return m_canvas != nullptr; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // The image at its own size in points, its top-left corner at `origin`.
    void drawImage(const std::shared_ptr<Image>& image, Point origin, float alpha = 1.0f);
    // The image scaled to fill `rect` (points).
    void drawImageInRect(const std::shared_ptr<Image>& image, const Rect& rect, float alpha = 1.0f,
        InterpolationQuality quality = InterpolationQuality::Medium);

    std::shared_ptr<Image> image() const;

private:
    Size m_size;
    double m_scale;
    std::unique_ptr<Canvas> m_canvas;
};

} // namespace platform
