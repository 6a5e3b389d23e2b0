#include "Classes/Engine/CymbalAnimation.h"

CymbalAnimation::CymbalAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
}

std::shared_ptr<CymbalAnimation> CymbalAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<CymbalAnimation>(folder, std::move(sounds));
}

void CymbalAnimation::play(platform::ImageView* view)
{
    // Where the previous play was left: past its first frame and not yet through all of them.
    int32_t left = currentFrame();
    m_isRepeatedAnimation = left >= 1 && left < static_cast<int32_t>(images().size());
    SoundAnimation::play(view);
}

SoundAnimation::FramePath CymbalAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        if (currentFrame() == kReplayReturnFrame) {
            setCurrentFrame(kClashFrame);
            m_isRepeatedAnimation = false;
        } else {
            setCurrentFrame(kReplayFrame);
        }
    }
    if (currentFrame() == kClashFrame)
        playSound();
    return SoundAnimation::nextFramePath();
}
