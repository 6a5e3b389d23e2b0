#pragma once

#include "Classes/Engine/SoundAnimation.h"

// Loops a range of frames a random number of times per play (drinking from a bottle, eating from a
// can), with one set of sounds for the start, one for each loop and one for the end.
class RandomRepeatedAnimation : public SoundAnimation {
public:
    RandomRepeatedAnimation(const std::string& folder, Sounds startSounds, Sounds repeatSounds = std::nullopt,
        Sounds endSounds = std::nullopt);

    static std::shared_ptr<RandomRepeatedAnimation> animationWithFolder(const std::string& folder, Sounds sounds);
    static std::shared_ptr<RandomRepeatedAnimation> animationWithFolder(const std::string& folder, Sounds startSounds,
        Sounds repeatSounds, Sounds endSounds);

    // The range from repeatStartFrame to repeatEndFrame, both included, shows minRepeatCount plus a random
    // 0 to variableRepeatCount - 1 times in all.
    int32_t repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int32_t frame) { m_repeatStartFrame = frame; }
    int32_t repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int32_t frame) { m_repeatEndFrame = frame; }
    int32_t minRepeatCount() const { return m_minRepeatCount; }
    void setMinRepeatCount(int32_t count) { m_minRepeatCount = count; }
    int32_t variableRepeatCount() const { return m_variableRepeatCount; }
    void setVariableRepeatCount(int32_t count) { m_variableRepeatCount = count; }
    // The frames that start a loop sound and an end sound (the start sounds go at soundFrameStart).
    int32_t repeateSoundFrameStart() const { return m_repeateSoundFrameStart; }
    void setRepeateSoundFrameStart(int32_t frame) { m_repeateSoundFrameStart = frame; }
    int32_t endedSoundFrameStart() const { return m_endedSoundFrameStart; }
    void setEndedSoundFrameStart(int32_t frame) { m_endedSoundFrameStart = frame; }

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;
    // One sound of the set that belongs to the current frame.
    void playSound() override;

private:
    std::vector<std::string> m_repeatedSounds;
    std::vector<std::string> m_afterRepeatSounds;
    int32_t m_repeatStartFrame = 0;
    int32_t m_repeatEndFrame = 0;
    int32_t m_repeateSoundFrameStart = 0;
    int32_t m_endedSoundFrameStart = 0;
    int32_t m_randomRepeatCount = 0;
    int32_t m_minRepeatCount = 0;
    int32_t m_variableRepeatCount = 0;
};
