#include "Classes/Engine/TalkAnimation.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Random.h"

#include <algorithm>

namespace {

const char* const kTalkFolder = "talk";

} // namespace

TalkAnimation::TalkAnimation()
    : TalkAnimation(false)
{
}

TalkAnimation::TalkAnimation(bool loadPngImages)
    : TalkAnimation(loadPngImages, kTalkFolder)
{
}

TalkAnimation::TalkAnimation(bool loadPngImages, const std::string& folder)
    : SoundAnimation(folder, std::nullopt, loadPngImages, true)
{
    setRepeatCount(0);
    checkMouthFrames(folder, images());
}

TalkAnimation::TalkAnimation(const std::string& folder, Sounds sounds, bool loadPngImages, bool loadImagesPaths)
    : SoundAnimation(folder, std::move(sounds), loadPngImages, loadImagesPaths)
{
}

void TalkAnimation::checkMouthFrames(const std::string& folder, const std::vector<std::string>& frames)
{
    if (frames.size() < size_t(kMouthFrames)) {
        platform::log("TalkAnimation: folder \"%s\" holds %zu mouth frames, %d expected; wider mouths show "
                      "its last frame\n",
            folder.c_str(), frames.size(), kMouthFrames);
    }
}

void TalkAnimation::setLock(std::recursive_mutex* lock) { m_lock = lock; }

std::recursive_mutex& TalkAnimation::lock() const
{
    std::recursive_mutex* shared = m_lock;
    return shared ? *shared : m_ownLock;
}

void TalkAnimation::setAudioChunks(const int32_t* chunks, int32_t count, int32_t chunksToRepeatAtEnd)
{
    // A reply too short to measure still gets one value (the caller's buffer always holds one).
    int32_t n = std::max(count, 1);
    std::vector<int32_t> bins(chunks, chunks + n);
    if (chunksToRepeatAtEnd > 0) {
        int32_t repeat = std::min(chunksToRepeatAtEnd, n);
        bins.insert(bins.end(), chunks + (n - repeat), chunks + n);
    }
    std::lock_guard guard(lock());
    mAudioChunks = std::move(bins);
}

std::vector<int32_t> TalkAnimation::audioChunks() const
{
    std::lock_guard guard(lock());
    return mAudioChunks;
}

void TalkAnimation::setAudioChunks(std::vector<int32_t> chunks)
{
    std::lock_guard guard(lock());
    mAudioChunks = std::move(chunks);
}

void TalkAnimation::resetTalkAnimation()
{
    std::lock_guard guard(lock());
    totalFramesPlayed = 0;
}

bool TalkAnimation::isTalkAnimationOutOfSoundBins() const
{
    std::lock_guard guard(lock());
    return totalFramesPlayed >= int32_t(mAudioChunks.size());
}

void TalkAnimation::play(platform::ImageView* view)
{
    resetTalkAnimation();
    SoundAnimation::play(view);
}

int32_t TalkAnimation::mouthFrameForLevel(int32_t level)
{
    if (level < 4000)
        return 1 + int32_t(platform::random32() & 3);
    if (level <= 10023)
        return level >> 10;
    return std::min(15, 10 + (level - 10024) / 4400);
}

SoundAnimation::FramePath TalkAnimation::nextFramePath()
{
    int32_t index = 0;
    {
        std::lock_guard guard(lock());
        if (totalFramesPlayed < int32_t(mAudioChunks.size())) {
            index = mouthFrameForLevel(mAudioChunks[size_t(totalFramesPlayed)]);
            totalFramesPlayed += 1;
        }
    }
    return getImageAtIndex(index);
}

SoundAnimation::FramePath TalkAnimation::getImageAtIndex(int32_t index) const { return frameAtIndex(images(), index); }

SoundAnimation::FramePath TalkAnimation::frameAtIndex(const std::vector<std::string>& frames, int32_t index)
{
    if (frames.empty())
        return std::nullopt;
    return frames[size_t(std::clamp<int32_t>(index, 0, int32_t(frames.size()) - 1))];
}
