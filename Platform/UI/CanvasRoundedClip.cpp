#include "Platform/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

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
        // Only inside the clip: what lies outside it was not drawn on and must not change.
        PixelSpan s = spanOf(Rect(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0));
        if (s.isEmpty())
            continue;
        int stride = s.width();
        std::vector<uint8_t> coverage = roundedMask(s, stride, clip.rect, clip.radius);
        const int savedWidth = c.x1 - c.x0;
        for (int y = s.y0; y < s.y1; ++y) {
            const uint8_t* cov = &coverage[static_cast<size_t>(y - s.y0) * stride];
            const uint8_t* saved = &c.pixels[(static_cast<size_t>(y - c.y0) * savedWidth + (s.x0 - c.x0)) * 4];
            uint8_t* d = &m_pixels[(static_cast<size_t>(y) * m_width + s.x0) * 4];
            for (int i = 0; i < s.width(); ++i, saved += 4, d += 4) {
                unsigned in = cov[i], out = 255 - in;
                if (out == 0)
                    continue;
                // Premultiplied pixels mix linearly: the drawing inside the curve, the pixel before outside.
                for (int k = 0; k < 4; ++k)
                    d[k] = static_cast<uint8_t>((saved[k] * out + d[k] * in + 127) / 255);
            }
        }
    }
}

} // namespace platform
