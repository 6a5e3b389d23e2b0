#pragma once

#include "Classes/Engine/SoundAnimation.h"

// A punch that grows with the punches before it: punches in quick succession add up, and the third one
// in a row knocks the character out. A light punch goes out to its widest frame and back again; a
// knock-out plays on to the end with a fall and a dizzy sound.
class PunchAnimation : public SoundAnimation {
public:
    // Punches closer together than this add up; after a longer pause the count goes round 0 to 3.
    static constexpr double kPunchSeriesInterval = 1.5;
    static constexpr int32_t kMaxPunchCount = 100;
    // From this count on a punch knocks out.
    static constexpr int32_t kKnockOutCount = 3;
    // A light punch shows frames 1 to this one, then back down to frame 0.
    static constexpr int32_t kLightPunchLastFrame = 7;
    static constexpr int32_t kFallSoundFrame = 15;
    static constexpr int32_t kStarsSoundFrame = 20;

    PunchAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<PunchAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    // The count after one more punch that comes `sinceLastPunch` seconds after the previous one.
    static int32_t countPunch(int32_t punchCount, double sinceLastPunch);

    int32_t punchCount() const { return m_punchCount; }
    bool reverseAnimation() const { return m_reverseAnimation; }
    double lastPunchTime() const { return m_lastPunchTime; }
    // Adds `n` punches (kept within 0 to kMaxPunchCount). Adding starts a new series; taking away leaves
    // at most one punch.
    void addToPunchCount(int32_t n);

    // Counts the punch, then plays it.
    void play(platform::ImageView* view) override;
    // Silent on the way back of a light punch.
    void playSound() override;
    FramePath nextFramePath() override;

private:
    std::string m_fallSound;
    std::string m_starsSound;
    int32_t m_punchCount = 0;
    bool m_reverseAnimation = false;
    double m_lastPunchTime = 0;
};
