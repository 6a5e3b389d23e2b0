#include "Platform/UI/ImageView.h"

#include "Platform/UI/Canvas.h"

namespace platform {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(std::shared_ptr<Image> image) : View(Rect({0, 0}, Image::sizeOf(image))), m_image(std::move(image))
{
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    if (image == m_image)
        return;
    m_image = std::move(image);
    setNeedsDisplay();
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
