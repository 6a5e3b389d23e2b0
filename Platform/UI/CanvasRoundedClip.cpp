#include "Platform/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Coverage (0..1) of the pixel centred on (px, py) by the rounded rectangle.
float cornerCoverage(const Rect& rect, double radius, double px, double py)
{
    double cx = std::clamp(px, rect.minX() + radius, rect.maxX() - radius);
    double cy = std::clamp(py, rect.minY() + radius, rect.maxY() - radius);
    double dx = px - cx, dy = py - cy;
    if (dx == 0 && dy == 0)
        return 1.0f;
    return static_cast<float>(std::clamp(radius + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0));
}

} // namespace

Canvas::RoundedClip Canvas::beginRoundedClip(const Rect& rect, double radius) const
{
    RoundedClip clip;
    clip.rect = rect;
    clip.radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (clip.radius <= 0 || rect.isEmpty())
        return clip;
    // One pixel more than the radius covers the anti-aliased edge.
    int r = static_cast<int>(std::ceil(clip.radius)) + 1;
    int left = static_cast<int>(std::floor(rect.minX())), top = static_cast<int>(std::floor(rect.minY()));
    int right = static_cast<int>(std::ceil(rect.maxX())), bottom = static_cast<int>(std::ceil(rect.maxY()));
    const int xs[2][2] = {{left, std::min(left + r, right)}, {std::max(right - r, left), right}};
    const int ys[2][2] = {{top, std::min(top + r, bottom)}, {std::max(bottom - r, top), bottom}};
    for (const auto& yr : ys)
        for (const auto& xr : xs) {
            RoundedClip::Corner c{std::clamp(xr[0], 0, m_width), std::clamp(yr[0], 0, m_height),
                std::clamp(xr[1], 0, m_width), std::clamp(yr[1], 0, m_height), {}};
            if (c.x1 <= c.x0 || c.y1 <= c.y0)
                continue;
            c.pixels.reserve(static_cast<size_t>(c.x1 - c.x0) * (c.y1 - c.y0) * 4);
            for (int y = c.y0; y < c.y1; ++y) {
                const uint8_t* row = &m_pixels[(static_cast<size_t>(y) * m_width + c.x0) * 4];
                c.pixels.insert(c.pixels.end(), row, row + (c.x1 - c.x0) * 4);
            }
            clip.corners.push_back(std::move(c));
        }
    return clip;
}

void Canvas::endRoundedClip(const RoundedClip& clip)
{
    for (const auto& c : clip.corners) {
        const uint8_t* saved = c.pixels.data();
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x, saved += 4) {
                float cov = cornerCoverage(clip.rect, clip.radius, x + 0.5, y + 0.5);
                if (cov >= 1)
                    continue;
                uint8_t* d = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
                // Premultiplied mix of the pixel before (outside the shape) and after (inside it).
                float oa = saved[3] / 255.0f * (1 - cov), na = d[3] / 255.0f * cov;
                float a = oa + na;
                if (a <= 0) {
                    d[0] = d[1] = d[2] = d[3] = 0;
                    continue;
                }
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<uint8_t>(std::clamp((saved[k] * oa + d[k] * na) / a, 0.0f, 255.0f) + 0.5f);
                d[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
    }
}

} // namespace platform
