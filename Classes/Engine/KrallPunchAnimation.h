#pragma once

#include "Classes/Engine/SoundAnimation.h"

// Frames in order; the owner counts the punches through it, by the same rule as PunchAnimation, and
// picks what to play from the count.
class KrallPunchAnimation : public SoundAnimation {
public:
    KrallPunchAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<KrallPunchAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    int32_t punchCount() const { return m_punchCount; }
    void setPunchCount(int32_t count) { m_punchCount = count; }
    double lastPunchTime() const { return m_lastPunchTime; }

    // Counts one more punch now and answers the new count.
    int32_t nextPunchCount();

private:
    int32_t m_punchCount = 0;
    double m_lastPunchTime = 0;
};
