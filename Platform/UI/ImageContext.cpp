/*
 * Keeps an offscreen Canvas sized in whole pixels from a point size and scale, converts point
 * rectangles to pixels when images are drawn into it, and snapshots the canvas as an Image with
 * the same scale. When the size is not positive or the pixel size falls outside 1 to 32768, no
 * canvas exists, draws do nothing and image() returns null.
 */
#include "Platform/UI/ImageContext.h"

#include "Platform/UI/Canvas.h"

#include <cmath>

namespace platform {

ImageContext::ImageContext(Size size, double scale)
    : m_size(size)
    , m_scale(scale > 0 ? scale : 1.0)
{
    // Written as negations so that a NaN width or height is rejected too.
    if (!(size.width > 0) || !(size.height > 0))
        return;
    // Whole pixels, rounding a fraction up so that nothing drawn at the far edge is lost.
    double w = std::ceil(size.width * m_scale - 1e-6), h = std::ceil(size.height * m_scale - 1e-6);
    if (w < 1 || h < 1 || w > 32768 || h > 32768)
        return;
    m_canvas = std::make_unique<Canvas>(static_cast<int>(w), static_cast<int>(h));
}

ImageContext::~ImageContext() = default;

void ImageContext::drawImage(const std::shared_ptr<Image>& image, Point origin, float alpha)
{
    drawImageInRect(image, Rect(origin, Image::sizeOf(image)), alpha);
}

void ImageContext::drawImageInRect(const std::shared_ptr<Image>& image, const Rect& rect, float alpha,
    InterpolationQuality quality)
{
    if (!m_canvas || !image)
        return;
    Rect px(rect.minX() * m_scale, rect.minY() * m_scale, rect.width() * m_scale, rect.height() * m_scale);
    m_canvas->drawImage(*image, px, alpha, quality);
}

std::shared_ptr<Image> ImageContext::image() const { return m_canvas ? m_canvas->makeImage(m_scale) : nullptr; }

} // namespace platform
