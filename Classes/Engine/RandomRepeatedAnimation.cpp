#include "Classes/Engine/RandomRepeatedAnimation.h"

#include "Platform/Foundation/Random.h"

RandomRepeatedAnimation::RandomRepeatedAnimation(const std::string& folder, Sounds startSounds, Sounds repeatSounds,
    Sounds endSounds)
    : SoundAnimation(folder, std::move(startSounds))
    , m_repeatedSounds(getSoundPathsFromNames(repeatSounds))
    , m_afterRepeatSounds(getSoundPathsFromNames(endSounds))
{
    setSoundFrameStart(-1);
}

std::shared_ptr<RandomRepeatedAnimation> RandomRepeatedAnimation::animationWithFolder(const std::string& folder,
    Sounds sounds)
{
    return std::make_shared<RandomRepeatedAnimation>(folder, std::move(sounds));
}

std::shared_ptr<RandomRepeatedAnimation> RandomRepeatedAnimation::animationWithFolder(const std::string& folder,
    Sounds startSounds, Sounds repeatSounds, Sounds endSounds)
{
    return std::make_shared<RandomRepeatedAnimation>(folder, std::move(startSounds), std::move(repeatSounds),
        std::move(endSounds));
}

void RandomRepeatedAnimation::play(platform::ImageView* view)
{
    // Jumps back still to come: the first pass over the range is not one of them.
    uint32_t extra = m_variableRepeatCount > 0 ? platform::random32() % static_cast<uint32_t>(m_variableRepeatCount)
                                               : 0;
    m_randomRepeatCount = m_minRepeatCount + static_cast<int32_t>(extra) - 1;
    SoundAnimation::play(view);
}

SoundAnimation::FramePath RandomRepeatedAnimation::nextFramePath()
{
    if (currentFrame() > m_repeatEndFrame && m_randomRepeatCount > 0) {
        m_randomRepeatCount -= 1;
        setCurrentFrame(m_repeatStartFrame);
    }
    int32_t frame = currentFrame();
    if (frame == soundFrameStart() || frame == m_repeateSoundFrameStart || frame == m_endedSoundFrameStart)
        playSound();
    return SoundAnimation::nextFramePath();
}

void RandomRepeatedAnimation::playSound()
{
    int32_t frame = currentFrame();
    const std::vector<std::string>* sounds = nullptr;
    if (frame == soundFrameStart())
        sounds = &soundIDs();
    else if (frame == m_repeateSoundFrameStart)
        sounds = &m_repeatedSounds;
    else if (frame == m_endedSoundFrameStart)
        sounds = &m_afterRepeatSounds;
    if (!sounds || sounds->empty())
        return;
    audioQueuePlayFile((*sounds)[platform::random32() % sounds->size()]);
}
