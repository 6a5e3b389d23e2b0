#include "Classes/Engine/RepeatedAnimation.h"

RepeatedAnimation::RepeatedAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
    // Its sounds start at the loop's frames, not on the first frame.
    setSoundFrameStart(-1);
}

std::shared_ptr<RepeatedAnimation> RepeatedAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<RepeatedAnimation>(folder, std::move(sounds));
}

bool RepeatedAnimation::isPastRepeatEndingFrame() const { return currentFrame() >= m_repeatEndFrame; }

void RepeatedAnimation::checkIfBetweenOtherAnimation(const SoundAnimation* animation)
{
    if (animation != this)
        resetCurrentFrame();
}

void RepeatedAnimation::play(platform::ImageView* view)
{
    m_repeatAgain = false;
    // Where the previous play was left: a replay from inside the loop resumes at the repeat start.
    int32_t left = currentFrame();
    bool insideLoop = m_repeatStartFrameMode ? left >= m_repeatStartFrame : left > m_repeatStartFrame;
    if (left < static_cast<int32_t>(images().size()) && insideLoop)
        m_isRepeatedAnimation = true;
    SoundAnimation::play(view);
}

SoundAnimation::FramePath RepeatedAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation || m_repeatAgain) {
        setCurrentFrame(m_repeatStartFrame);
        m_isRepeatedAnimation = false;
        m_repeatAgain = false;
    }
    int32_t frame = currentFrame();
    if (frame == m_repeatSoundStartFrame)
        playSound();
    else if (frame == m_beforeRepeatSoundStart)
        audioQueuePlayFile(m_beforeRepeatSoundPath);
    else if (frame == m_afterRepeatSoundStart)
        audioQueuePlayFile(m_afterRepeatSoundPath);
    return SoundAnimation::nextFramePath();
}
