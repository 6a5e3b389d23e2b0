#include "Classes/Sharing/AnimRecordingImage.h"

#include <cmath>

AnimRecordingImage::AnimRecordingImage(std::optional<std::string> path, double time)
    : m_imagePath(std::move(path))
    , m_time(time)
{
}

AnimRecordingImage AnimRecordingImage::animationImage(std::optional<std::string> path, double timestamp)
{
    return AnimRecordingImage(std::move(path), timestamp);
}

std::string AnimRecordingImage::layerIndexKey() const { return std::to_string(m_layerIndex); }

int64_t AnimRecordingImage::frameForFPS(double fps) const { return static_cast<int64_t>(std::floor(fps * m_time)); }
