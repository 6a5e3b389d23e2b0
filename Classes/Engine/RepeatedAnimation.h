#pragma once

#include "Classes/Engine/SoundAnimation.h"

// An animation with a loop inside it: the owner asks for one more pass over the frames from the repeat
// start (tickling while the finger keeps moving), and a replay while inside the loop resumes at the
// repeat start instead of the first frame.
class RepeatedAnimation : public SoundAnimation {
public:
    RepeatedAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<RepeatedAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    // Resume at the repeat start also when the replay comes exactly on it (else only after it).
    bool repeatStartFrameMode() const { return m_repeatStartFrameMode; }
    void setRepeatStartFrameMode(bool mode) { m_repeatStartFrameMode = mode; }
    int32_t repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int32_t frame) { m_repeatStartFrame = frame; }
    // The frame that starts one of the animation's sounds on every arrival; -1 for none.
    int32_t repeatSoundStartFrame() const { return m_repeatSoundStartFrame; }
    void setRepeatSoundStartFrame(int32_t frame) { m_repeatSoundStartFrame = frame; }
    // One more loop: the next frame is the repeat start.
    bool repeatAgain() const { return m_repeatAgain; }
    void setRepeatAgain(bool again) { m_repeatAgain = again; }
    int32_t repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int32_t frame) { m_repeatEndFrame = frame; }
    int32_t beforeRepeatSoundStart() const { return m_beforeRepeatSoundStart; }
    void setBeforeRepeatSoundStart(int32_t frame) { m_beforeRepeatSoundStart = frame; }
    int32_t afterRepeatSoundStart() const { return m_afterRepeatSoundStart; }
    void setAfterRepeatSoundStart(int32_t frame) { m_afterRepeatSoundStart = frame; }
    // Sound file paths; empty plays nothing.
    const std::string& beforeRepeatSoundPath() const { return m_beforeRepeatSoundPath; }
    void setBeforeRepeatSoundPath(std::string path) { m_beforeRepeatSoundPath = std::move(path); }
    const std::string& afterRepeatSoundPath() const { return m_afterRepeatSoundPath; }
    void setAfterRepeatSoundPath(std::string path) { m_afterRepeatSoundPath = std::move(path); }

    bool isPastRepeatEndingFrame() const;
    // Another animation took over: the next play starts from the first frame.
    void checkIfBetweenOtherAnimation(const SoundAnimation* animation);

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;

private:
    bool m_isRepeatedAnimation = false;
    bool m_repeatStartFrameMode = false;
    int32_t m_repeatStartFrame = 0;
    int32_t m_repeatSoundStartFrame = -1;
    bool m_repeatAgain = false;
    int32_t m_repeatEndFrame = 0;
    int32_t m_beforeRepeatSoundStart = -1;
    int32_t m_afterRepeatSoundStart = -1;
    std::string m_beforeRepeatSoundPath;
    std::string m_afterRepeatSoundPath;
};
