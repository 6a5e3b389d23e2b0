#pragma once

#include "Classes/Engine/SoundAnimation.h"

// A picture on the wall: while held it shows the frame for the finger's angle; let go, it swings like a
// damped pendulum until the swing dies out. Frames 0 to 24 are the picture at angles from far left to
// far right, 12 at rest; the owner appends a rest frame so that the clock never ends a pass by counting.
class SwingingAnimation : public SoundAnimation {
public:
    static constexpr int32_t kMaxPosition = 75;
    static constexpr float kAngularSpeed = 6.2183938f;

    SwingingAnimation(const std::string& folder, Sounds sounds);
    SwingingAnimation(const std::string& folder, const std::string& sound);

    static std::shared_ptr<SwingingAnimation> animationWithFolder(const std::string& folder, Sounds sounds);
    static std::shared_ptr<SwingingAnimation> animationWithFolder(const std::string& folder, const std::string& sound);

    // False while the picture follows the finger, true once it is let go.
    bool startSwinging() const { return m_startSwinging; }
    void setStartSwinging(bool swinging) { m_startSwinging = swinging; }
    // The angle to start from, -75 to 75 (clamped when played).
    int32_t startPosition() const { return m_startPosition; }
    void setStartPosition(int32_t position) { m_startPosition = position; }

    // The frame that shows the picture at angle `angle`.
    static int32_t getRealFrame(int32_t angle);

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;

private:
    double m_startTime = 0;
    bool m_startSwinging = false;
    float m_dw0 = 0;
    // The end test's running value; a swing ends when it falls below 0.01.
    float m_delta = 0;
    int32_t m_startPosition = 0;
};
