#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

union pixman_image;

namespace platform {

class TextSurvey;

// A CPU bitmap to draw into: RGBA bytes, 8 bits per component, transparent when made. It keeps its
// pixels premultiplied by their alpha, as the compositor (pixman) wants them; where the canvas is opaque
// (the window's always is) that is the same as straight colour. Coordinates are pixels; every operation
// blends "source over" and stays inside the clip rectangle. Blending, scaling and filtering run in
// pixman's integer SIMD code; shapes are rasterised in integer arithmetic into coverage masks.
// One canvas belongs to one thread at a time; canvases on different threads are independent.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas& other);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The premultiplied RGBA bytes, rows top to bottom, width * 4 bytes a row.
    const uint8_t* data() const { return m_pixels.data(); }
    uint8_t* data() { return m_pixels.data(); }
    // The straight RGBA value of one pixel (0 outside the canvas).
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
    // Draws the image scaled to fill `dest`, with an extra opacity. An opaque image drawn at its own size
    // on whole pixels at full opacity is copied, not blended.
    void drawImage(const Image& image, const Rect& dest, float alpha = 1.0f,
        InterpolationQuality quality = InterpolationQuality::Medium);
    // Paints `color` through an 8-bit coverage mask whose top-left pixel lands on (x, y).
    void drawMask(const uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y, Color color);

    std::shared_ptr<Image> makeImage(double scale = 1.0) const;

    // The survey that the text drawn on this canvas reports to, and that says whether to draw it; none by
    // default (text is drawn). Not owned, not copied with the canvas.
    void setTextSurvey(TextSurvey* survey) { m_textSurvey = survey; }
    TextSurvey* textSurvey() const { return m_textSurvey; }

    // A rounded clip that works with any drawing: begin keeps the corner squares of `rect` (pixels) as
    // they are, end puts those pixels back wherever they lie outside the rounded shape, blending by
    // coverage along the curve (only inside the clip rectangle then in force). Drawing in between may not
    // move outside `rect` (set a rectangular clip).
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
        int width() const { return x1 - x0; }
        int height() const { return y1 - y0; }
        bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    };
    PixelSpan spanOf(const Rect& rect) const;
    // The coverage (0..255) of the span's pixels by a rounded rectangle, `stride` bytes a row.
    static std::vector<uint8_t> roundedMask(const PixelSpan& span, int stride, const Rect& rect, double radius);
    // Paints `color` through `mask` (span-sized, `stride` bytes a row) onto the span.
    void paintThroughMask(const PixelSpan& span, const uint8_t* mask, int stride, Color color);
    void attach();
    void detach();

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
    Rect m_clip;
    pixman_image* m_image = nullptr;
    TextSurvey* m_textSurvey = nullptr;
};

} // namespace platform
