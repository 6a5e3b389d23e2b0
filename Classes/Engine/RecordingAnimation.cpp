#include "Classes/Engine/RecordingAnimation.h"

#include "Classes/Sharing/AnimRecording.h"
#include "Platform/UI/ImageView.h"

RecordingAnimation::RecordingAnimation(AnimRecording& recording)
    : m_animRecording(&recording)
{
    setRepeatCount(1);
    setImagesFolderName(kFolderName);
}

platform::ImageView* RecordingAnimation::getImageViewForLayerImage(const std::string& key)
{
    auto it = m_layerViews.find(key);
    if (it != m_layerViews.end())
        return it->second.get();
    auto view = std::make_shared<platform::ImageView>();
    view->setHidden(true);
    if (m_baseImgView)
        m_baseImgView->addSubview(view);
    platform::ImageView* result = view.get();
    m_layerViews.emplace(key, std::move(view));
    return result;
}

void RecordingAnimation::hideAllLayerViews()
{
    for (auto& [key, view] : m_layerViews) {
        view->setHidden(true);
        view->removeFromSuperview();
    }
    m_layerViews.clear();
}

void RecordingAnimation::play(platform::ImageView* view)
{
    m_baseImgView = view;
    m_totalFramesPlayed = 0;
    for (const std::string& key : AnimRecording::sharedRecording().getLayersKeys())
        getImageViewForLayerImage(key);
    SoundAnimation::play(view);
}

SoundAnimation::FramePath RecordingAnimation::nextFramePath()
{
    const std::vector<AnimLayeredImage>& records = m_animRecording->imagePaths();
    if (m_totalFramesPlayed < 0 || m_totalFramesPlayed >= static_cast<int32_t>(records.size()))
        return std::nullopt;
    const AnimLayeredImage& record = records[m_totalFramesPlayed];
    // Overlay layers without a record in this frame keep what they showed.
    for (const auto& overlay : record.layeredImages()) {
        if (!overlay)
            continue;
        platform::ImageView* layerView = getImageViewForLayerImage(overlay->layerIndexKey());
        if (overlay->isNullImage()) {
            layerView->setImage(nullptr);
            layerView->setHidden(true);
            continue;
        }
        std::shared_ptr<platform::Image> image = loadCachedImageWithPath(*overlay->imagePath());
        layerView->setImage(image);
        platform::Size size = platform::Image::sizeOf(image);
        AnimRecordingImage::Point position = overlay->imagePosition();
        layerView->setFrame(platform::Rect(position.x, position.y, size.width, size.height));
        layerView->setHidden(false);
        layerView->setAlpha(overlay->imageOpacity());
    }
    m_totalFramesPlayed += 1;
    return record.baseImagePath();
}

void RecordingAnimation::onAnimationFinished() { hideAllLayerViews(); }
