#pragma once

#include "Classes/Engine/SoundAnimation.h"

// The listening pose: one still frame per character mode (the "listen" folder holds one per mode). Played
// endlessly, it redraws the pose every second tick, so it follows a change of mode within 0.2 s.
class CharacterModeListenAnimation : public SoundAnimation {
public:
    CharacterModeListenAnimation(const std::string& folder, Sounds sounds);
    CharacterModeListenAnimation(const std::string& folder, const std::string& sound);

    static std::shared_ptr<CharacterModeListenAnimation> animationWithFolder(const std::string& folder, Sounds sounds);
    static std::shared_ptr<CharacterModeListenAnimation> animationWithFolder(const std::string& folder,
        const std::string& sound);

    // 0 reading, 1 normal, 2 on the phone.
    void setCurrentMode(int32_t mode) { m_currentMode = mode; }

    FramePath nextFramePath() override;

private:
    int32_t m_currentMode = 0;
};
