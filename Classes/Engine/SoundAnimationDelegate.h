#pragma once

#include <string>

class SoundAnimation;

// What a frame animation asks of its owner (the scene). Every operation is optional: the default bodies
// are what an owner that does not handle it gets.
class SoundAnimationDelegate {
public:
    virtual ~SoundAnimationDelegate() = default;

    // The animation has finished its last pass (not sent when its owner stopped it).
    virtual void animationDidFinish(SoundAnimation* animation) { (void)animation; }

    // Plays the sound file at `path` on the owner's player. Answers whether the sound is starting: when it
    // cannot (missing file, no output device, a failed queue), the animation does not wait for it. An owner
    // that plays no sounds keeps the default, and the animation neither plays nor waits.
    virtual bool animationPlaySound(const std::string& path)
    {
        (void)path;
        return false;
    }

    // Whether the owner's player is playing.
    virtual bool animationIsAudioPlaying() { return false; }
    // Whether the owner's player is past the looping part of its sound.
    virtual bool animationIsAudioFinishingStage() { return false; }
};
