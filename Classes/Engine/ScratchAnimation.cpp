#include "Classes/Engine/ScratchAnimation.h"

ScratchAnimation::ScratchAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
}

std::shared_ptr<ScratchAnimation> ScratchAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<ScratchAnimation>(folder, std::move(sounds));
}

void ScratchAnimation::play(platform::ImageView* view)
{
    int32_t left = currentFrame();
    m_isRepeatedAnimation = left > kScratchFrame && left < static_cast<int32_t>(images().size());
    SoundAnimation::play(view);
}

SoundAnimation::FramePath ScratchAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        setCurrentFrame(kScratchFrame);
        m_isRepeatedAnimation = false;
    }
    if (currentFrame() == kScratchFrame)
        playSound();
    return SoundAnimation::nextFramePath();
}
