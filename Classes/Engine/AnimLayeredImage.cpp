#include "Classes/Engine/AnimLayeredImage.h"

#include "Classes/Sharing/AnimRecordingImage.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Image.h"

#include <algorithm>

AnimLayeredImage::AnimLayeredImage(std::string baseImagePath)
    : m_baseImagePath(std::move(baseImagePath))
{
}

void AnimLayeredImage::addLayeredImage(std::shared_ptr<const AnimRecordingImage> image)
{
    if (!image)
        return;
    if (m_layeredImages.empty())
        m_layeredImages.reserve(5);
    m_layeredImages.push_back(std::move(image));
}

bool AnimLayeredImage::hasLayers() const
{
    for (const auto& image : m_layeredImages) {
        if (!image->isNullImage())
            return true;
    }
    return false;
}

std::shared_ptr<platform::Image> AnimLayeredImage::mergeImage(const std::shared_ptr<platform::Image>& base,
    const std::shared_ptr<platform::Image>& overlay, const platform::Point& position, float alpha)
{
    if (!base)
        return nullptr;
    const double scale = base->scale();
    platform::Canvas canvas(base->pixelWidth(), base->pixelHeight());
    canvas.drawImage(*base, platform::Rect(0, 0, base->pixelWidth(), base->pixelHeight()));
    if (overlay) {
        platform::Size size = overlay->size();
        canvas.drawImage(*overlay,
            platform::Rect(position.x * scale, position.y * scale, size.width * scale, size.height * scale), alpha);
    }
    return canvas.makeImage(scale);
}

std::shared_ptr<platform::Image> AnimLayeredImage::makeBlankImage(const platform::Color& color,
    const platform::Size& size)
{
    int width = std::max(0, static_cast<int>(size.width));
    int height = std::max(0, static_cast<int>(size.height));
    if (width == 0 || height == 0)
        return nullptr;
    platform::Canvas canvas(width, height);
    canvas.clear(color);
    return canvas.makeImage(1.0);
}
