#pragma once

#include "Classes/Engine/PermutationGenerator.h"
#include "Classes/Engine/SoundAnimation.h"

#include <map>
#include <variant>

// Frames in order, with sounds of their own for chosen frames: each such frame starts one of its sounds,
// at random or in a shuffled cycle.
class SoundsAnimation : public SoundAnimation {
public:
    // No sounds but those set per frame.
    explicit SoundsAnimation(const std::string& folder);
    SoundsAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<SoundsAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    // The sounds (by name) that `frame` starts, one at random each time or, with `usePermutations`, each in
    // turn in a shuffled order. No names take the frame's sounds away.
    void setSoundsForFrame(int32_t frame, const Sounds& soundNames, bool usePermutations);
    void playSoundForFrame(int32_t frame);

    FramePath nextFramePath() override;
    // The current frame's sounds.
    void playSound() override;

private:
    using FrameSounds = std::variant<std::vector<std::string>, PermutationGenerator<std::string>>;

    std::map<int32_t, FrameSounds> m_soundsByFrame;
};
