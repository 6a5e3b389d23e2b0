#include "Classes/Engine/KrallPunchAnimation.h"

#include "Classes/Engine/PunchAnimation.h"
#include "Platform/Foundation/Clock.h"

KrallPunchAnimation::KrallPunchAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
    , m_lastPunchTime(platform::Clock::monotonic())
{
}

std::shared_ptr<KrallPunchAnimation> KrallPunchAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<KrallPunchAnimation>(folder, std::move(sounds));
}

int32_t KrallPunchAnimation::nextPunchCount()
{
    double now = platform::Clock::monotonic();
    m_punchCount = PunchAnimation::countPunch(m_punchCount, now - m_lastPunchTime);
    m_lastPunchTime = now;
    return m_punchCount;
}
