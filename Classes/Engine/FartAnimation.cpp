#include "Classes/Engine/FartAnimation.h"

#include "Platform/Foundation/Random.h"

FartAnimation::FartAnimation(const std::string& folder, Sounds sounds)
    : CymbalAnimation(folder, std::move(sounds))
{
}

std::shared_ptr<FartAnimation> FartAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<FartAnimation>(folder, std::move(sounds));
}

void FartAnimation::play(platform::ImageView* view)
{
    if (!soundIDs().empty()) {
        m_fartSoundIndex = static_cast<int32_t>(platform::random32() % soundIDs().size());
        m_fartCounter = m_fartSoundIndex == kLongSoundIndex ? kLongSoundLoops : 0;
    }
    CymbalAnimation::play(view);
}

SoundAnimation::FramePath FartAnimation::nextFramePath()
{
    if (currentFrame() == kLoopReturnFrame && m_fartCounter > 0) {
        m_fartCounter -= 1;
        setCurrentFrame(kLoopStartFrame);
    }
    if (currentFrame() == kSoundFrame && m_fartSoundIndex < static_cast<int32_t>(soundIDs().size()))
        audioQueuePlayFile(soundIDs()[static_cast<size_t>(m_fartSoundIndex)]);
    return SoundAnimation::nextFramePath();
}
