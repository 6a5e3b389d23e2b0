/*
 * Shows one shared Image in a View that takes no touches. The constructor that takes an image
 * sizes the frame to the image in points, and drawing fits the image into the content rect at the
 * draw context's scale. setImage redraws the whole view unless both images exist, have the same
 * pixel size and scale, and the view is in a window; in that case only the tiles that differ are
 * invalidated.
 */
#include "Platform/UI/ImageView.h"

#include "Platform/UI/Canvas.h"

namespace platform {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : View(Rect({0, 0}, Image::sizeOf(image)))
    , m_image(std::move(image))
{
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    if (image == m_image)
        return;
    std::shared_ptr<Image> old = std::move(m_image);
    m_image = std::move(image);
    if (!old || !m_image || !window() || old->pixelWidth() != m_image->pixelWidth()
        || old->pixelHeight() != m_image->pixelHeight() || old->scale() != m_image->scale()) {
        setNeedsDisplay();
        return;
    }
    Rect changed = old->differingRect(*m_image);
    if (changed.isEmpty())
        return;
    // Two pixels more on every side cover what a scaling filter spreads.
    Rect content = contentRect(bounds(), m_image->size());
    // kx is points per source pixel. A 100-pixel image in a 200-point content rect gives 2, so
    // pixels changed from 32 onward dirty the points from 60 onward.
    double kx = content.width() / m_image->pixelWidth(), ky = content.height() / m_image->pixelHeight();
    setNeedsDisplayInRect(Rect(content.minX() + (changed.minX() - 2) * kx, content.minY() + (changed.minY() - 2) * ky,
        (changed.width() + 4) * kx, (changed.height() + 4) * ky));
}

Rect ImageView::drawingBounds() const
{
    Rect own = bounds();
    return m_image ? own.unionWith(contentRect(own, m_image->size())) : own;
}

void ImageView::drawContent(Canvas& canvas, const DrawContext& context) const
{
    if (!m_image)
        return;
    Size s = m_image->size();
    Rect dest = contentRect(context.rect, {s.width * context.scaleX, s.height * context.scaleY});
    canvas.drawImage(*m_image, dest, context.alpha);
}

} // namespace platform
