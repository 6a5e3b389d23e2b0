#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A CPU bitmap to draw into: RGBA, 8 bits per component, straight alpha, transparent when made.
// Coordinates are pixels; every operation blends "source over" and stays inside the clip rectangle.
// One canvas belongs to one thread at a time; canvases on different threads are independent.
class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const uint8_t* data() const { return m_pixels.data(); }
    uint8_t* data() { return m_pixels.data(); }
    uint32_t pixelAt(int x, int y) const;

    // Sets every pixel (no blending, ignores the clip).
    void clear(Color color = Color::clear());
    void setClip(const Rect& pixelRect);
    void resetClip();
    Rect clip() const { return m_clip; }

    void fillRect(const Rect& rect, Color color);
    void fillRoundedRect(const Rect& rect, double radius, Color color);
    void strokeRoundedRect(const Rect& rect, double radius, double lineWidth, Color color);
    void fillEllipse(const Rect& rect, Color color);
    // Draws the image scaled to fill `dest`, with an extra opacity.
    void drawImage(const Image& image, const Rect& dest, float alpha = 1.0f,
        InterpolationQuality quality = InterpolationQuality::Medium);
    // Paints `color` through an 8-bit coverage mask whose top-left pixel lands on (x, y).
    void drawMask(const uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y, Color color);

    std::shared_ptr<Image> makeImage(double scale = 1.0) const;

    // A rounded clip that works with any drawing: begin keeps the corner squares of `rect` (pixels) as
    // they are, end puts those pixels back wherever they lie outside the rounded shape, blending by
    // coverage along the curve. Drawing in between may not move outside `rect` (set a rectangular clip).
    struct RoundedClip {
        Rect rect;
        double radius = 0;
        struct Corner {
            int x0, y0, x1, y1;
            std::vector<uint8_t> pixels;
        };
        std::vector<Corner> corners;
    };
    RoundedClip beginRoundedClip(const Rect& rect, double radius) const;
    void endRoundedClip(const RoundedClip& clip);

private:
    struct PixelSpan {
        int x0, y0, x1, y1;
    };
    PixelSpan spanOf(const Rect& rect) const;
    void blend(int x, int y, float r, float g, float b, float a);
    // Coverage (0..1) of pixel centre (px, py) by a rounded rectangle.
    static float roundedCoverage(const Rect& rect, double radius, double px, double py);

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
    Rect m_clip;
};

} // namespace platform
