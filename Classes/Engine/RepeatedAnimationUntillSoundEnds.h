#pragma once

#include "Classes/Engine/SoundAnimation.h"

// Starts its sound, then loops a range of frames for as long as the owner's player plays it (a burp of
// any length), and ends on the first frame after the sound stops. A sound the player cannot start (a
// missing file, no output device) is not waited for; one it starts but is never seen playing is waited
// for at most kSoundStartLimit.
class RepeatedAnimationUntillSoundEnds : public SoundAnimation {
public:
    static constexpr double kSoundStartLimit = 5.0;

    RepeatedAnimationUntillSoundEnds(const std::string& folder, Sounds sounds);
    // With `loadImagesPaths` false the animation has no frames of its own yet.
    RepeatedAnimationUntillSoundEnds(const std::string& folder, Sounds sounds, bool loadPngImages,
        bool loadImagesPaths);

    static std::shared_ptr<RepeatedAnimationUntillSoundEnds> animationWithFolder(const std::string& folder,
        Sounds sounds);

    // The loop runs from loopStartFrame up to, not including, loopEndFrame.
    int32_t loopStartFrame() const { return m_loopStartFrame; }
    void setLoopStartFrame(int32_t frame) { m_loopStartFrame = frame; }
    int32_t loopEndFrame() const { return m_loopEndFrame; }
    void setLoopEndFrame(int32_t frame) { m_loopEndFrame = frame; }
    // Where a replay from after this frame resumes.
    int32_t repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int32_t frame) { m_repeatStartFrame = frame; }

    // Another animation took over: the next play starts from the first frame.
    void checkIfBetweenOtherAnimation(const SoundAnimation* animation);

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;

private:
    bool m_didStartPlayingAudio = false;
    int32_t m_loopStartFrame = 0;
    int32_t m_loopEndFrame = 0;
    int32_t m_repeatStartFrame = 0;
    bool m_isRepeatedAnimation = false;
    double m_playTime = 0;
};
