#include "Classes/Engine/SwingingAnimation.h"

#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <cmath>

SwingingAnimation::SwingingAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
}

SwingingAnimation::SwingingAnimation(const std::string& folder, const std::string& sound)
    : SoundAnimation(folder, sound)
{
}

std::shared_ptr<SwingingAnimation> SwingingAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<SwingingAnimation>(folder, std::move(sounds));
}

std::shared_ptr<SwingingAnimation> SwingingAnimation::animationWithFolder(const std::string& folder,
    const std::string& sound)
{
    return std::make_shared<SwingingAnimation>(folder, sound);
}

int32_t SwingingAnimation::getRealFrame(int32_t angle)
{
    // Upper bounds of each frame's angles; the finer steps near the centre are not symmetric.
    static constexpr int32_t kUpperBounds[] = {-66, -56, -46, -36, -26, -16, -11, -6, -5, -3, -2, -1, 0, 1, 3, 4, 9, 14,
        24, 34, 44, 54, 64, 74};
    int32_t frame = 0;
    for (int32_t bound : kUpperBounds) {
        if (angle <= bound)
            return frame;
        ++frame;
    }
    return frame;
}

void SwingingAnimation::play(platform::ImageView* view)
{
    // Each play (every move of a held picture) starts the end test afresh: a value carried over from an
    // interrupted swing could keep a picture let go near its centre swinging for ever.
    m_delta = 0;
    // The first frame shows with the values as they are; the swing's clock starts after it.
    SoundAnimation::play(view);
    m_startTime = platform::Clock::monotonic();
    m_startPosition = std::clamp(m_startPosition, -kMaxPosition, kMaxPosition);
    m_dw0 = kAngularSpeed;
}

SoundAnimation::FramePath SwingingAnimation::nextFramePath()
{
    double now = platform::Clock::monotonic();
    int32_t frame;
    if (!m_startSwinging) {
        frame = getRealFrame(m_startPosition);
        m_startTime = now;
    } else {
        float t = static_cast<float>(now - m_startTime);
        float angle = static_cast<float>(m_startPosition) * std::exp(-0.9f * t) * std::cos(m_dw0 * t);
        m_delta = std::fabs(std::fabs(m_delta) - std::fabs(angle));
        frame = getRealFrame(static_cast<int32_t>(std::lround(angle)));
        if (m_delta < 0.01f)
            return std::nullopt;
    }
    setCurrentFrame(frame);
    return SoundAnimation::nextFramePath();
}
