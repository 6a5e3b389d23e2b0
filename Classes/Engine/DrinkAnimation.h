#pragma once

#include "Classes/Engine/SoundAnimation.h"

// Drinking: the frames in order, with the pouring of the milk heard at its frame.
class DrinkAnimation : public SoundAnimation {
public:
    static constexpr int32_t kPourSoundFrame = 17;

    DrinkAnimation(const std::string& folder, Sounds sounds);
    DrinkAnimation(const std::string& folder, const std::string& sound);

    static std::shared_ptr<DrinkAnimation> animationWithFolder(const std::string& folder, const std::string& sound);

    FramePath nextFramePath() override;

private:
    void findPourSound();

    std::string m_pourSound;
};
