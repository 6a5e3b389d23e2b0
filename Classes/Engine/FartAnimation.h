#pragma once

#include "Classes/Engine/CymbalAnimation.h"

// One of its sounds, chosen at random per play, heard at frame 3. The third sound is a long one: with it
// frames 4 and 5 show five more times before the animation goes on.
class FartAnimation : public CymbalAnimation {
public:
    static constexpr int32_t kSoundFrame = 3;
    static constexpr int32_t kLoopStartFrame = 4;
    // Reaching this frame goes back to the loop's start while loops are left.
    static constexpr int32_t kLoopReturnFrame = 6;
    static constexpr int32_t kLongSoundIndex = 2;
    static constexpr int32_t kLongSoundLoops = 5;

    FartAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<FartAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;

private:
    int32_t m_fartCounter = 0;
    int32_t m_fartSoundIndex = 0;
};
