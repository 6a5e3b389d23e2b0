#pragma once

#include "Classes/Engine/SoundAnimation.h"

// Cymbals clashed at frame 2. Played again before it has ended, it shows the hands apart (frame 9) and
// clashes them once more from frame 2, instead of starting over.
class CymbalAnimation : public SoundAnimation {
public:
    static constexpr int32_t kClashFrame = 2;
    static constexpr int32_t kReplayFrame = 9;
    // The step after the replay frame goes back to the clash.
    static constexpr int32_t kReplayReturnFrame = 10;

    CymbalAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<CymbalAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;

private:
    bool m_isRepeatedAnimation = false;
};
