#pragma once

#include "Classes/Engine/SoundAnimation.h"
#include "Classes/fft/TalkAnimationSink.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The character's mouth while its changed voice plays: each tick shows the mouth frame for the loudness
// of the next 0.1 s of the reply instead of the next frame in order. The voice processor hands the
// loudness values over when speech ends; after the last one the mouth stays closed.
//
// The values are written on the capture thread under the voice processor's lock and read on the main
// thread; both sides take the lock given to `setLock` (the processor's), or the animation's own until then.
class TalkAnimation : public SoundAnimation, public TalkAnimationSink {
public:
    // Mouth frames: index 0 is the closed mouth, 1 to 15 open it wider and wider.
    static constexpr int32_t kMouthFrames = 16;

    // The "talk" folder with jpg frames.
    TalkAnimation();
    explicit TalkAnimation(bool loadPngImages);
    // Endless, silent, the frames of `folder`.
    TalkAnimation(bool loadPngImages, const std::string& folder);

    // The lock that guards the loudness values; the owner passes the voice processor's lock, which the
    // processor holds whenever it hands values over, and null when the animation leaves that processor.
    void setLock(std::recursive_mutex* lock);

    // Replaces the values by `count` values of `chunks` (at least one), followed once more by the last
    // `chunksToRepeatAtEnd` of them (a held mouth). The position in the values is left alone.
    void setAudioChunks(const int32_t* chunks, int32_t count, int32_t chunksToRepeatAtEnd) override;
    std::vector<int32_t> audioChunks() const;
    void setAudioChunks(std::vector<int32_t> chunks);

    void resetTalkAnimation();
    bool isTalkAnimationOutOfSoundBins() const;
    // Starts again from the first value.
    void play(platform::ImageView* view) override;
    // The mouth frame for the next value (using it up), or the closed mouth when none is left.
    FramePath nextFramePath() override;
    // The frame at `index` of the frame list; subclasses may choose from another list.
    virtual FramePath getImageAtIndex(int32_t index) const;

    // The mouth frame index for one loudness value; values below 4000 draw a small random opening.
    static int32_t mouthFrameForLevel(int32_t level);

protected:
    // A plain frame animation (one pass, sounds as given) that picks its frames by loudness.
    TalkAnimation(const std::string& folder, Sounds sounds, bool loadPngImages, bool loadImagesPaths);

    // The frame at `index` of `frames`; an index past the end gives the last (widest) frame.
    static FramePath frameAtIndex(const std::vector<std::string>& frames, int32_t index);
    // Logs a mouth folder that lacks frames.
    static void checkMouthFrames(const std::string& folder, const std::vector<std::string>& frames);

private:
    std::recursive_mutex& lock() const;

    mutable std::recursive_mutex m_ownLock;
    std::atomic<std::recursive_mutex*> m_lock{nullptr};
    std::vector<int32_t> mAudioChunks;
    int32_t totalFramesPlayed = 0;
};
