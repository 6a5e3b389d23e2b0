#include "Classes/Engine/AnimLayeredImage.h"

#include "Classes/Sharing/AnimRecordingImage.h"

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
