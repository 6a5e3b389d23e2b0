#include "Platform/UI/Canvas.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// RGBA bytes in memory, whatever the byte order of a 32-bit word.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr pixman_format_code_t kRgbaFormat = PIXMAN_a8b8g8r8;
#else
constexpr pixman_format_code_t kRgbaFormat = PIXMAN_r8g8b8a8;
#endif

inline uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A colour premultiplied by its alpha, in bytes (worked out once per drawing call).
struct Premultiplied {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    explicit Premultiplied(Color c)
        : a(toByte(c.alpha))
    {
        auto channel = [this](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * a)); };
        r = channel(c.red);
        g = channel(c.green);
        b = channel(c.blue);
    }
    // pixman keeps the top byte of each 16-bit component: v * 257 gives back exactly v.
    pixman_color_t pixman() const
    {
        return {static_cast<uint16_t>(r * 257), static_cast<uint16_t>(g * 257), static_cast<uint16_t>(b * 257),
            static_cast<uint16_t>(a * 257)};
    }
    uint32_t word() const
    {
        const uint8_t bytes[4] = {r, g, b, a};
        uint32_t w;
        std::memcpy(&w, bytes, 4);
        return w;
    }
};

uint8_t unpremultiplied(uint8_t c, uint8_t a) { return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a)); }

// Shapes are measured in fixed point: 1/256 of a pixel. Coverage runs from 0 to kOne.
using Fixed = int64_t;
constexpr Fixed kOne = 256;
constexpr Fixed kHalf = 128;

Fixed toFixed(double v) { return static_cast<Fixed>(std::llround(v * 256.0)); }
Fixed pixelCentre(int i) { return static_cast<Fixed>(i) * kOne + kHalf; }

uint64_t isqrt(uint64_t n)
{
    uint64_t root = 0;
    uint64_t bit = uint64_t(1) << 62;
    while (bit > n)
        bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

uint8_t coverageByte(Fixed c) { return static_cast<uint8_t>((std::clamp<Fixed>(c, 0, kOne) * 255 + kHalf) >> 8); }

// How far a distance `d2` (squared) from a curve's centre lies inside an edge `radius` away: full
// coverage up to half a pixel inside, none from half a pixel outside, linear across.
Fixed edgeCoverage(uint64_t d2, Fixed radius)
{
    Fixed outer = radius + kHalf;
    if (d2 >= static_cast<uint64_t>(outer * outer))
        return 0;
    Fixed inner = radius - kHalf;
    if (inner > 0 && d2 <= static_cast<uint64_t>(inner * inner))
        return kOne;
    return outer - static_cast<Fixed>(isqrt(d2));
}

// A rectangle with circular corners. The coverage of a pixel centre is measured from the nearest point
// of the inner rectangle whose corners are the circles' centres.
struct RoundedShape {
    Fixed minX, minY, maxX, maxY, radius;
    Fixed loX, hiX, loY, hiY;

    RoundedShape(const Rect& r, double rad)
        : minX(toFixed(r.minX()))
        , minY(toFixed(r.minY()))
        , maxX(toFixed(r.maxX()))
        , maxY(toFixed(r.maxY()))
        , radius(toFixed(rad))
    {
        loX = minX + radius;
        hiX = std::max(loX, maxX - radius);
        loY = minY + radius;
        hiY = std::max(loY, maxY - radius);
    }
    // The vertical distance of a row from the straight band (0 inside it).
    Fixed rowOffset(Fixed py) const { return py < loY ? py - loY : py > hiY ? py - hiY : 0; }
    Fixed coverage(Fixed px, Fixed dy) const
    {
        Fixed dx = px < loX ? px - loX : px > hiX ? px - hiX : 0;
        if (dx == 0 && dy == 0)
            return kOne;
        if (dy == 0)
            return std::min(kOne, radius + kHalf - std::abs(dx));
        if (dx == 0)
            return std::min(kOne, radius + kHalf - std::abs(dy));
        return edgeCoverage(static_cast<uint64_t>(dx * dx + dy * dy), radius);
    }
    bool containsInclusive(Fixed px, Fixed py) const { return px >= minX && px <= maxX && py >= minY && py <= maxY; }
};

// An ellipse, measured in the space where its shorter radius is the unit circle's, so its edge fades
// over one pixel at the narrow end.
struct EllipseShape {
    Fixed cx, cy, radius;
    int64_t kx, ky; // radius / rx and radius / ry in 16.16

    explicit EllipseShape(const Rect& r)
    {
        double rx = r.width() / 2, ry = r.height() / 2, m = std::min(rx, ry);
        cx = toFixed(r.center().x);
        cy = toFixed(r.center().y);
        radius = toFixed(m);
        kx = std::llround(m / rx * 65536.0);
        ky = std::llround(m / ry * 65536.0);
    }
    Fixed rowOffset(Fixed py) const { return ((py - cy) * ky) >> 16; }
    Fixed coverage(Fixed px, Fixed v) const
    {
        Fixed u = ((px - cx) * kx) >> 16;
        return edgeCoverage(static_cast<uint64_t>(u * u + v * v), radius);
    }
};

// Fills a mask of the span's size row by row. Rows whose coverage only depends on x (the straight band of
// a rounded shape) are worked out once and copied.
template <typename RowCoverage, typename IsPlainRow>
std::vector<uint8_t> buildMask(int x0, int y0, int width, int height, int stride, RowCoverage row, IsPlainRow plain)
{
    std::vector<uint8_t> mask(static_cast<size_t>(stride) * height);
    int plainRow = -1;
    for (int j = 0; j < height; ++j) {
        uint8_t* out = &mask[static_cast<size_t>(j) * stride];
        bool isPlain = plain(y0 + j);
        if (isPlain && plainRow >= 0) {
            std::memcpy(out, &mask[static_cast<size_t>(plainRow) * stride], static_cast<size_t>(width));
            continue;
        }
        Fixed py = pixelCentre(y0 + j);
        for (int i = 0; i < width; ++i)
            out[i] = coverageByte(row(pixelCentre(x0 + i), py));
        if (isPlain)
            plainRow = j;
    }
    return mask;
}

int maskStride(int width) { return (width + 3) & ~3; }

struct PixmanImage {
    pixman_image_t* image;
    explicit PixmanImage(pixman_image_t* i)
        : image(i)
    {
    }
    ~PixmanImage()
    {
        if (image)
            pixman_image_unref(image);
    }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

} // namespace

Canvas::Canvas(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<size_t>(m_width) * m_height * 4, 0)
    , m_clip(0, 0, m_width, m_height)
{
    attach();
}

Canvas::~Canvas() { detach(); }

Canvas::Canvas(const Canvas& other)
    : m_width(other.m_width)
    , m_height(other.m_height)
    , m_pixels(other.m_pixels)
    , m_clip(other.m_clip)
{
    attach();
}

Canvas& Canvas::operator=(const Canvas& other)
{
    if (this == &other)
        return *this;
    detach();
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
    m_clip = other.m_clip;
    attach();
    return *this;
}

void Canvas::attach()
{
    if (m_width > 0 && m_height > 0)
        m_image = pixman_image_create_bits(kRgbaFormat, m_width, m_height, reinterpret_cast<uint32_t*>(m_pixels.data()),
            m_width * 4);
}

void Canvas::detach()
{
    if (m_image)
        pixman_image_unref(m_image);
    m_image = nullptr;
}

uint32_t Canvas::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    uint8_t a = p[3];
    if (a == 0)
        return 0;
    uint8_t r = p[0], g = p[1], b = p[2];
    if (a != 255) {
        r = unpremultiplied(r, a);
        g = unpremultiplied(g, a);
        b = unpremultiplied(b, a);
    }
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

void Canvas::clear(Color color)
{
    if (m_image)
        pixman_fill(reinterpret_cast<uint32_t*>(m_pixels.data()), m_width, 32, 0, 0, m_width, m_height,
            Premultiplied(color).word());
}

void Canvas::setClip(const Rect& pixelRect) { m_clip = pixelRect.intersection(Rect(0, 0, m_width, m_height)); }

void Canvas::resetClip() { m_clip = Rect(0, 0, m_width, m_height); }

Canvas::PixelSpan Canvas::spanOf(const Rect& rect) const
{
    Rect r = rect.intersection(m_clip);
    PixelSpan s;
    s.x0 = std::clamp(static_cast<int>(std::lround(r.minX())), 0, m_width);
    s.x1 = std::clamp(static_cast<int>(std::lround(r.maxX())), 0, m_width);
    s.y0 = std::clamp(static_cast<int>(std::lround(r.minY())), 0, m_height);
    s.y1 = std::clamp(static_cast<int>(std::lround(r.maxY())), 0, m_height);
    return s;
}

void Canvas::fillRect(const Rect& rect, Color color)
{
    Premultiplied p(color);
    PixelSpan s = spanOf(rect);
    if (p.a == 0 || s.isEmpty() || !m_image)
        return;
    if (p.a == 255) {
        pixman_fill(reinterpret_cast<uint32_t*>(m_pixels.data()), m_width, 32, s.x0, s.y0, s.width(), s.height(),
            p.word());
        return;
    }
    pixman_color_t c = p.pixman();
    pixman_box32_t box{s.x0, s.y0, s.x1, s.y1};
    pixman_image_fill_boxes(PIXMAN_OP_OVER, m_image, &c, 1, &box);
}

void Canvas::paintThroughMask(const PixelSpan& span, const uint8_t* mask, int stride, Color color)
{
    Premultiplied p(color);
    if (p.a == 0 || span.isEmpty() || !m_image)
        return;
    pixman_color_t c = p.pixman();
    PixmanImage source(pixman_image_create_solid_fill(&c));
    PixmanImage coverage(pixman_image_create_bits(PIXMAN_a8, span.width(), span.height(),
        reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(mask)), stride));
    pixman_image_composite32(PIXMAN_OP_OVER, source.image, coverage.image, m_image, 0, 0, 0, 0, span.x0, span.y0,
        span.width(), span.height());
}

void Canvas::fillRoundedRect(const Rect& rect, double radius, Color color)
{
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (radius <= 0) {
        fillRect(rect, color);
        return;
    }
    PixelSpan s = spanOf(rect);
    if (color.alpha <= 0 || s.isEmpty())
        return;
    int stride = maskStride(s.width());
    auto mask = roundedMask(s, stride, rect, radius);
    paintThroughMask(s, mask.data(), stride, color);
}

std::vector<uint8_t> Canvas::roundedMask(const PixelSpan& s, int stride, const Rect& rect, double radius)
{
    RoundedShape shape(rect, radius);
    return buildMask(
        s.x0, s.y0, s.width(), s.height(), stride,
        [&](Fixed px, Fixed py) { return shape.coverage(px, shape.rowOffset(py)); },
        [&](int y) { return shape.rowOffset(pixelCentre(y)) == 0; });
}

void Canvas::strokeRoundedRect(const Rect& rect, double radius, double lineWidth, Color color)
{
    if (lineWidth <= 0 || color.alpha <= 0)
        return;
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    Rect innerRect(rect.minX() + lineWidth, rect.minY() + lineWidth, rect.width() - 2 * lineWidth,
        rect.height() - 2 * lineWidth);
    double innerRadius = std::max(0.0, radius - lineWidth);
    PixelSpan s = spanOf(rect);
    if (s.isEmpty())
        return;
    RoundedShape outer(rect, radius);
    RoundedShape inner(innerRect.isEmpty() ? Rect() : innerRect, innerRadius);
    bool hasInner = !innerRect.isEmpty();
    int stride = maskStride(s.width());
    auto mask = buildMask(
        s.x0, s.y0, s.width(), s.height(), stride,
        [&](Fixed px, Fixed py) {
            Fixed out = radius > 0 ? outer.coverage(px, outer.rowOffset(py)) : kOne;
            Fixed in = 0;
            if (hasInner && inner.containsInclusive(px, py))
                in = innerRadius > 0 ? inner.coverage(px, inner.rowOffset(py)) : kOne;
            return std::max<Fixed>(0, out - in);
        },
        [&](int y) {
            Fixed py = pixelCentre(y);
            return outer.rowOffset(py) == 0
                && (!hasInner || (inner.rowOffset(py) == 0 && py >= inner.minY && py <= inner.maxY));
        });
    paintThroughMask(s, mask.data(), stride, color);
}

void Canvas::fillEllipse(const Rect& rect, Color color)
{
    if (rect.isEmpty() || color.alpha <= 0)
        return;
    PixelSpan s = spanOf(rect);
    if (s.isEmpty())
        return;
    EllipseShape shape(rect);
    int stride = maskStride(s.width());
    auto mask = buildMask(
        s.x0, s.y0, s.width(), s.height(), stride,
        [&](Fixed px, Fixed py) { return shape.coverage(px, shape.rowOffset(py)); }, [](int) { return false; });
    paintThroughMask(s, mask.data(), stride, color);
}

void Canvas::drawImage(const Image& image, const Rect& dest, float alpha, InterpolationQuality quality)
{
    const int sw = image.pixelWidth(), sh = image.pixelHeight();
    uint8_t opacity = toByte(alpha);
    if (sw <= 0 || sh <= 0 || dest.isEmpty() || opacity == 0 || !m_image)
        return;
    PixelSpan s = spanOf(dest);
    if (s.isEmpty())
        return;
    const bool opaque = image.isOpaque();
    PixmanImage source(pixman_image_create_bits(kRgbaFormat, sw, sh,
        reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(image.premultipliedPixels())), sw * 4));
    const double fx = sw / dest.width(), fy = sh / dest.height();
    const bool aligned = std::fabs(fx - 1) < 1e-9 && std::fabs(fy - 1) < 1e-9 && dest.minX() == std::floor(dest.minX())
        && dest.minY() == std::floor(dest.minY());
    int srcX = s.x0, srcY = s.y0;
    if (aligned) {
        srcX -= static_cast<int>(dest.minX());
        srcY -= static_cast<int>(dest.minY());
    } else {
        // Destination pixel centres map onto the source through the scale; the edge pixels repeat.
        pixman_f_transform_t ft;
        pixman_f_transform_init_identity(&ft);
        ft.m[0][0] = fx;
        ft.m[0][2] = -dest.minX() * fx;
        ft.m[1][1] = fy;
        ft.m[1][2] = -dest.minY() * fy;
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &ft);
        pixman_image_set_transform(source.image, &t);
        pixman_image_set_repeat(source.image, PIXMAN_REPEAT_PAD);
        if (quality == InterpolationQuality::None) {
            pixman_image_set_filter(source.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        } else if (quality == InterpolationQuality::High && (fx > 1 || fy > 1)) {
            // Shrinking: each pixel averages the source area it covers. Six bits of sub-pixel phase keep the
            // weights within a level of the exact areas.
            int count = 0;
            pixman_fixed_t* params = pixman_filter_create_separable_convolution(&count, pixman_double_to_fixed(fx),
                pixman_double_to_fixed(fy), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
                6, 6);
            pixman_image_set_filter(source.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
            std::free(params);
        } else {
            pixman_image_set_filter(source.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
    }
    PixmanImage mask(nullptr);
    if (opacity < 255) {
        pixman_color_t c{0, 0, 0, static_cast<uint16_t>(opacity * 257)};
        mask.image = pixman_image_create_solid_fill(&c);
    }
    pixman_op_t op = opaque && !mask.image ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    pixman_image_composite32(op, source.image, mask.image, m_image, srcX, srcY, 0, 0, s.x0, s.y0, s.width(),
        s.height());
}

void Canvas::drawMask(const uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y, Color color)
{
    PixelSpan s = spanOf(Rect(x, y, maskWidth, maskHeight));
    if (s.isEmpty() || color.alpha <= 0)
        return;
    // pixman wants rows on 4-byte boundaries: copy the visible part.
    int stride = maskStride(s.width());
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * s.height());
    for (int j = 0; j < s.height(); ++j)
        std::memcpy(&rows[static_cast<size_t>(j) * stride],
            mask + static_cast<size_t>(s.y0 - y + j) * pitch + (s.x0 - x), static_cast<size_t>(s.width()));
    paintThroughMask(s, rows.data(), stride, color);
}

std::shared_ptr<Image> Canvas::makeImage(double scale) const
{
    std::vector<uint8_t> pixels = m_pixels;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        uint8_t a = pixels[i + 3];
        if (a == 255)
            continue;
        if (a == 0) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
            continue;
        }
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = unpremultiplied(pixels[i + c], a);
    }
    return std::make_shared<Image>(m_width, m_height, std::move(pixels), scale);
}

} // namespace platform
