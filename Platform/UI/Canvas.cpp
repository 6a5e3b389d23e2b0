#include "Platform/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
inline uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
} // namespace

Canvas::Canvas(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<size_t>(m_width) * m_height * 4, 0)
    , m_clip(0, 0, m_width, m_height)
{
}

uint32_t Canvas::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void Canvas::clear(Color color)
{
    uint8_t c[4] = {toByte(color.red), toByte(color.green), toByte(color.blue), toByte(color.alpha)};
    for (size_t i = 0; i < m_pixels.size(); i += 4)
        std::copy(c, c + 4, &m_pixels[i]);
}

void Canvas::setClip(const Rect& pixelRect) { m_clip = pixelRect.intersection(Rect(0, 0, m_width, m_height)); }

void Canvas::resetClip() { m_clip = Rect(0, 0, m_width, m_height); }

Canvas::PixelSpan Canvas::spanOf(const Rect& rect) const
{
    Rect r = rect.intersection(m_clip);
    PixelSpan s;
    s.x0 = static_cast<int>(std::lround(r.minX()));
    s.y0 = static_cast<int>(std::lround(r.minY()));
    s.x1 = static_cast<int>(std::lround(r.maxX()));
    s.y1 = static_cast<int>(std::lround(r.maxY()));
    s.x0 = std::clamp(s.x0, 0, m_width);
    s.x1 = std::clamp(s.x1, 0, m_width);
    s.y0 = std::clamp(s.y0, 0, m_height);
    s.y1 = std::clamp(s.y1, 0, m_height);
    return s;
}

void Canvas::blend(int x, int y, float r, float g, float b, float a)
{
    if (a <= 0)
        return;
    uint8_t* d = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    if (a >= 1) {
        d[0] = toByte(r);
        d[1] = toByte(g);
        d[2] = toByte(b);
        d[3] = 255;
        return;
    }
    float da = d[3] / 255.0f;
    float outA = a + da * (1 - a);
    if (outA <= 0)
        return;
    float keep = da * (1 - a);
    d[0] = toByte((r * a + d[0] / 255.0f * keep) / outA);
    d[1] = toByte((g * a + d[1] / 255.0f * keep) / outA);
    d[2] = toByte((b * a + d[2] / 255.0f * keep) / outA);
    d[3] = toByte(outA);
}

void Canvas::fillRect(const Rect& rect, Color color)
{
    if (color.alpha <= 0)
        return;
    PixelSpan s = spanOf(rect);
    for (int y = s.y0; y < s.y1; ++y)
        for (int x = s.x0; x < s.x1; ++x)
            blend(x, y, color.red, color.green, color.blue, color.alpha);
}

float Canvas::roundedCoverage(const Rect& rect, double radius, double px, double py)
{
    double cx = std::clamp(px, rect.minX() + radius, rect.maxX() - radius);
    double cy = std::clamp(py, rect.minY() + radius, rect.maxY() - radius);
    double dx = px - cx, dy = py - cy;
    if (dx == 0 && dy == 0)
        return 1.0f;
    double dist = std::sqrt(dx * dx + dy * dy);
    return static_cast<float>(std::clamp(radius + 0.5 - dist, 0.0, 1.0));
}

void Canvas::fillRoundedRect(const Rect& rect, double radius, Color color)
{
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (radius <= 0) {
        fillRect(rect, color);
        return;
    }
    PixelSpan s = spanOf(rect);
    for (int y = s.y0; y < s.y1; ++y)
        for (int x = s.x0; x < s.x1; ++x) {
            float cov = roundedCoverage(rect, radius, x + 0.5, y + 0.5);
            blend(x, y, color.red, color.green, color.blue, color.alpha * cov);
        }
}

void Canvas::strokeRoundedRect(const Rect& rect, double radius, double lineWidth, Color color)
{
    if (lineWidth <= 0 || color.alpha <= 0)
        return;
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    Rect inner(rect.minX() + lineWidth, rect.minY() + lineWidth, rect.width() - 2 * lineWidth,
        rect.height() - 2 * lineWidth);
    double innerRadius = std::max(0.0, radius - lineWidth);
    PixelSpan s = spanOf(rect);
    for (int y = s.y0; y < s.y1; ++y)
        for (int x = s.x0; x < s.x1; ++x) {
            double px = x + 0.5, py = y + 0.5;
            float outer = radius > 0 ? roundedCoverage(rect, radius, px, py) : 1.0f;
            float in = 0;
            if (!inner.isEmpty() && inner.containsInclusive({px, py}))
                in = innerRadius > 0 ? roundedCoverage(inner, innerRadius, px, py) : 1.0f;
            blend(x, y, color.red, color.green, color.blue, color.alpha * std::max(0.0f, outer - in));
        }
}

void Canvas::fillEllipse(const Rect& rect, Color color)
{
    if (rect.isEmpty() || color.alpha <= 0)
        return;
    PixelSpan s = spanOf(rect);
    Point c = rect.center();
    double rx = rect.width() / 2, ry = rect.height() / 2;
    for (int y = s.y0; y < s.y1; ++y)
        for (int x = s.x0; x < s.x1; ++x) {
            double dx = (x + 0.5 - c.x) / rx, dy = (y + 0.5 - c.y) / ry;
            double d = std::sqrt(dx * dx + dy * dy);
            float cov = static_cast<float>(std::clamp((1.0 - d) * std::min(rx, ry) + 0.5, 0.0, 1.0));
            blend(x, y, color.red, color.green, color.blue, color.alpha * cov);
        }
}

void Canvas::drawImage(const Image& image, const Rect& dest, float alpha, InterpolationQuality quality)
{
    const int sw = image.pixelWidth(), sh = image.pixelHeight();
    if (sw <= 0 || sh <= 0 || dest.isEmpty() || alpha <= 0)
        return;
    PixelSpan s = spanOf(dest);
    if (s.x0 >= s.x1 || s.y0 >= s.y1)
        return;
    const uint8_t* src = image.pixels().data();
    const double fx = sw / dest.width(), fy = sh / dest.height();
    auto at = [&](int x, int y) { return src + (static_cast<size_t>(y) * sw + x) * 4; };

    // Same size on whole pixels: a straight copy with blending.
    bool aligned = std::fabs(fx - 1) < 1e-9 && std::fabs(fy - 1) < 1e-9
        && dest.minX() == std::floor(dest.minX()) && dest.minY() == std::floor(dest.minY());
    bool box = quality == InterpolationQuality::High && (fx > 1 || fy > 1);
    for (int y = s.y0; y < s.y1; ++y) {
        for (int x = s.x0; x < s.x1; ++x) {
            float r = 0, g = 0, b = 0, a = 0; // premultiplied accumulation
            if (aligned || quality == InterpolationQuality::None) {
                int sx = aligned ? x - static_cast<int>(dest.minX()) : static_cast<int>(std::floor((x + 0.5 - dest.minX()) * fx));
                int sy = aligned ? y - static_cast<int>(dest.minY()) : static_cast<int>(std::floor((y + 0.5 - dest.minY()) * fy));
                const uint8_t* p = at(std::clamp(sx, 0, sw - 1), std::clamp(sy, 0, sh - 1));
                a = p[3] / 255.0f;
                r = p[0] / 255.0f * a;
                g = p[1] / 255.0f * a;
                b = p[2] / 255.0f * a;
            } else if (box) {
                double sx0 = (x - dest.minX()) * fx, sx1 = sx0 + fx;
                double sy0 = (y - dest.minY()) * fy, sy1 = sy0 + fy;
                double total = 0;
                for (int j = std::max(0, (int)std::floor(sy0)); j < std::min(sh, (int)std::ceil(sy1)); ++j) {
                    double wy = std::min<double>(j + 1, sy1) - std::max<double>(j, sy0);
                    for (int i = std::max(0, (int)std::floor(sx0)); i < std::min(sw, (int)std::ceil(sx1)); ++i) {
                        double w = wy * (std::min<double>(i + 1, sx1) - std::max<double>(i, sx0));
                        const uint8_t* p = at(i, j);
                        float pa = p[3] / 255.0f;
                        a += float(w) * pa;
                        r += float(w) * p[0] / 255.0f * pa;
                        g += float(w) * p[1] / 255.0f * pa;
                        b += float(w) * p[2] / 255.0f * pa;
                        total += w;
                    }
                }
                if (total > 0) {
                    a /= float(total);
                    r /= float(total);
                    g /= float(total);
                    b /= float(total);
                }
            } else {
                double u = (x + 0.5 - dest.minX()) * fx - 0.5, v = (y + 0.5 - dest.minY()) * fy - 0.5;
                int i0 = static_cast<int>(std::floor(u)), j0 = static_cast<int>(std::floor(v));
                float du = float(u - i0), dv = float(v - j0);
                for (int k = 0; k < 4; ++k) {
                    int i = std::clamp(i0 + (k & 1), 0, sw - 1), j = std::clamp(j0 + (k >> 1), 0, sh - 1);
                    float w = ((k & 1) ? du : 1 - du) * ((k >> 1) ? dv : 1 - dv);
                    const uint8_t* p = at(i, j);
                    float pa = p[3] / 255.0f;
                    a += w * pa;
                    r += w * p[0] / 255.0f * pa;
                    g += w * p[1] / 255.0f * pa;
                    b += w * p[2] / 255.0f * pa;
                }
            }
            if (a <= 0)
                continue;
            blend(x, y, r / a, g / a, b / a, a * alpha);
        }
    }
}

void Canvas::drawMask(const uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y, Color color)
{
    PixelSpan s = spanOf(Rect(x, y, maskWidth, maskHeight));
    for (int py = s.y0; py < s.y1; ++py)
        for (int px = s.x0; px < s.x1; ++px) {
            uint8_t cov = mask[(py - y) * pitch + (px - x)];
            if (cov)
                blend(px, py, color.red, color.green, color.blue, color.alpha * (cov / 255.0f));
        }
}

std::shared_ptr<Image> Canvas::makeImage(double scale) const
{
    return std::make_shared<Image>(m_width, m_height, m_pixels, scale);
}

} // namespace platform
