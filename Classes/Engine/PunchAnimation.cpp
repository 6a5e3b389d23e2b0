#include "Classes/Engine/PunchAnimation.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>

PunchAnimation::PunchAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
    , m_fallSound(getSoundPath("fall").value_or(""))
    , m_starsSound(getSoundPath("p_stars2s").value_or(""))
{
    if (m_fallSound.empty() || m_starsSound.empty())
        platform::log("PunchAnimation: the knock-out sounds \"fall\" and \"p_stars2s\" are not both in the bundle\n");
}

std::shared_ptr<PunchAnimation> PunchAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<PunchAnimation>(folder, std::move(sounds));
}

int32_t PunchAnimation::countPunch(int32_t punchCount, double sinceLastPunch)
{
    if (sinceLastPunch < kPunchSeriesInterval)
        return punchCount + 1;
    return (punchCount + 1) % 4;
}

void PunchAnimation::addToPunchCount(int32_t n)
{
    int64_t count = static_cast<int64_t>(m_punchCount) + n;
    m_punchCount = static_cast<int32_t>(std::clamp<int64_t>(count, 0, kMaxPunchCount));
    if (n > 0)
        m_lastPunchTime = platform::Clock::monotonic();
    else if (m_punchCount > 1)
        m_punchCount = 1;
}

void PunchAnimation::play(platform::ImageView* view)
{
    m_reverseAnimation = false;
    double now = platform::Clock::monotonic();
    m_punchCount = countPunch(m_punchCount, now - m_lastPunchTime);
    m_lastPunchTime = now;
    SoundAnimation::play(view);
}

void PunchAnimation::playSound()
{
    if (m_reverseAnimation)
        return;
    SoundAnimation::playSound();
}

SoundAnimation::FramePath PunchAnimation::nextFramePath()
{
    // The index of the frame shown last is kept in currentFrame (the clock adds one after this call), and
    // the next index is chosen from it: a light punch turns back at its widest frame, which shows twice.
    int32_t frame = currentFrame();
    if (m_punchCount < kKnockOutCount) {
        if (!m_reverseAnimation) {
            frame += 1;
            if (frame > kLightPunchLastFrame) {
                m_reverseAnimation = true;
                frame = kLightPunchLastFrame;
            }
        } else {
            frame -= 1;
        }
    } else {
        frame += 1;
        if (frame == kFallSoundFrame)
            audioQueuePlayFile(m_fallSound);
        else if (frame == kStarsSoundFrame)
            audioQueuePlayFile(m_starsSound);
    }
    setCurrentFrame(frame);
    // None below frame 0 or past the last frame, which ends the punch.
    FramePath path = SoundAnimation::nextFramePath();
    setCurrentFrame(frame - 1);
    return path;
}
