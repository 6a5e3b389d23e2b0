#pragma once

#include "Classes/Engine/SoundAnimation.h"

// Scratching, with a scratching sound from frame 20. Played again while it is past that frame, it goes
// on scratching from frame 20 instead of starting over.
class ScratchAnimation : public SoundAnimation {
public:
    static constexpr int32_t kScratchFrame = 20;

    ScratchAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<ScratchAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;

private:
    bool m_isRepeatedAnimation = false;
};
