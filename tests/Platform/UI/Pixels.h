#pragma once

// Pixel checks that allow for small blending differences between compositors.

#include "Platform/UI/Image.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Every RGBA channel within `tolerance` of the other's.
inline bool pixelNear(uint32_t a, uint32_t b, int tolerance = 8)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

inline std::shared_ptr<platform::Image> solidImage(int w, int h, uint32_t rgba, double scale = 1.0)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = rgba >> 24;
        px[i + 1] = (rgba >> 16) & 0xff;
        px[i + 2] = (rgba >> 8) & 0xff;
        px[i + 3] = rgba & 0xff;
    }
    return std::make_shared<platform::Image>(w, h, std::move(px), scale);
}

// How many pixels of the image inside [x0, x1) x [y0, y1) pass the test.
inline int countPixels(const platform::Image& image, int x0, int y0, int x1, int y1,
    const std::function<bool(uint32_t)>& test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (test(image.pixelAt(x, y)))
                ++n;
    return n;
}

inline int alphaOf(uint32_t p) { return p & 0xff; }
inline int brightnessOf(uint32_t p) { return int(p >> 24) + int((p >> 16) & 0xff) + int((p >> 8) & 0xff); }
