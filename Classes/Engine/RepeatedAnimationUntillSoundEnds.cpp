#include "Classes/Engine/RepeatedAnimationUntillSoundEnds.h"

#include "Classes/Engine/SoundAnimationDelegate.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"

RepeatedAnimationUntillSoundEnds::RepeatedAnimationUntillSoundEnds(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
}

RepeatedAnimationUntillSoundEnds::RepeatedAnimationUntillSoundEnds(const std::string& folder, Sounds sounds,
    bool loadPngImages, bool loadImagesPaths)
    : SoundAnimation(folder, std::move(sounds), loadPngImages, loadImagesPaths)
{
}

std::shared_ptr<RepeatedAnimationUntillSoundEnds>
RepeatedAnimationUntillSoundEnds::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<RepeatedAnimationUntillSoundEnds>(folder, std::move(sounds));
}

void RepeatedAnimationUntillSoundEnds::checkIfBetweenOtherAnimation(const SoundAnimation* animation)
{
    if (animation != this)
        resetCurrentFrame();
}

void RepeatedAnimationUntillSoundEnds::play(platform::ImageView* view)
{
    int32_t left = currentFrame();
    if (left < static_cast<int32_t>(images().size()) && left > m_repeatStartFrame)
        m_isRepeatedAnimation = true;
    m_didStartPlayingAudio = false;
    // Endless until the sound ends.
    setRepeatCount(0);
    m_playTime = platform::Clock::monotonic();
    SoundAnimation::play(view);
}

SoundAnimation::FramePath RepeatedAnimationUntillSoundEnds::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        setCurrentFrame(m_repeatStartFrame);
        m_isRepeatedAnimation = false;
    }
    bool playing = delegate() && delegate()->animationIsAudioPlaying();
    if (playing && !m_didStartPlayingAudio)
        m_didStartPlayingAudio = true;
    if (!m_didStartPlayingAudio) {
        // The clock asked for the sound at frame 0 already; while the player does not report it yet,
        // ask again (the player keeps the later request).
        if (currentFrame() == 0)
            playSound();
        double waited = platform::Clock::monotonic() - m_playTime;
        if (lastSoundRefused()) {
            // Nothing will play: the animation ends as after its sound, without holding for it.
            platform::log("RepeatedAnimationUntillSoundEnds: the sound of \"%s\" cannot play; ending\n",
                imagesFolderName().c_str());
            m_didStartPlayingAudio = true;
        } else if (waited >= kSoundStartLimit - 1e-6) {
            // Ticks come a nominal 0.1 s apart: the last one counts as the full limit.
            platform::log("RepeatedAnimationUntillSoundEnds: the sound of \"%s\" did not play within %.1f s; "
                          "ending\n",
                imagesFolderName().c_str(), waited);
            m_didStartPlayingAudio = true;
        }
    }
    if (!playing && m_didStartPlayingAudio) {
        // The sound has ended: this pass is the last one.
        setRepeatCount(1);
        return std::nullopt;
    }
    if (currentFrame() >= m_loopEndFrame)
        setCurrentFrame(m_loopStartFrame);
    return SoundAnimation::nextFramePath();
}
