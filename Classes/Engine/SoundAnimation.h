#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Image;
class ImageView;
class Timer;
}

class MemImageCache;
template <class T> class PermutationGenerator;
class SoundAnimationDelegate;

// One frame-and-sound animation: the frame images of a bundle folder shown in an image view at 10 frames
// per second, with an optional set of sounds that the delegate plays. The clock is time-based: a late tick
// skips frames instead of slowing down, so the animation keeps its length and stays in step with its sound.
// Every frame shown or skipped also goes to the performance recorder with its nominal time.
//
// Main thread only, except the class-wide frame cache, which the video conversion thread reads too.
// The owner keeps its animations (the factories make shared ones); one that dies stops its clock.
class SoundAnimation : public std::enable_shared_from_this<SoundAnimation> {
public:
    using Sounds = std::optional<std::vector<std::string>>;
    using FramePath = std::optional<std::string>;

    static constexpr double kFrameInterval = 0.1;
    // How long a clock stays frozen for a sound whose start is not reported; it then runs on its own, and
    // a start reported later puts it back in step with the sound.
    static constexpr double kSoundSyncTimeout = 1.0;
    static constexpr int64_t kTabletCacheBytes = 104857600;
    static constexpr int64_t kPhoneCacheBytes = 36700160;

    // Paused, one pass, no frames and no sounds.
    SoundAnimation();
    // The frames of `folder` (when `loadImagesPaths`, else none yet) as "png" or "jpg" files, and the
    // sounds by name (none: a silent animation). An empty sound name stands for "no sound" in its slot.
    SoundAnimation(const std::string& folder, Sounds sounds, bool loadPngImages, bool loadImagesPaths);
    SoundAnimation(const std::string& folder, Sounds sounds, bool loadPngImages);
    SoundAnimation(const std::string& folder, Sounds sounds);
    // One sound by name; an empty name means none.
    SoundAnimation(const std::string& folder, const std::string& sound);
    // Only the frames from `fromFrame` to `toFrame`, both included.
    SoundAnimation(const std::string& folder, int32_t fromFrame, int32_t toFrame, Sounds sounds);
    virtual ~SoundAnimation();

    SoundAnimation(const SoundAnimation&) = delete;
    SoundAnimation& operator=(const SoundAnimation&) = delete;

    static std::shared_ptr<SoundAnimation> animationWithFolder(const std::string& folder, Sounds sounds);
    static std::shared_ptr<SoundAnimation> animationWithFolder(const std::string& folder, const std::string& sound);
    static std::shared_ptr<SoundAnimation> animationWithFolder(const std::string& folder, int32_t fromFrame,
        int32_t toFrame, Sounds sounds);

    // Settings.
    const std::vector<std::string>& images() const { return m_images; }
    void setImages(std::vector<std::string> images) { m_images = std::move(images); }
    const Sounds& soundFilenames() const { return m_soundFilenames; }
    void setSoundFilenames(Sounds sounds) { m_soundFilenames = std::move(sounds); }
    // The resolved sound paths, one per name ("" where a name has none).
    const std::vector<std::string>& soundIDs() const { return m_soundIDs; }
    const std::string& imagesFolderName() const { return m_imagesFolderName; }
    void setImagesFolderName(std::string name) { m_imagesFolderName = std::move(name); }
    int32_t repeatCount() const { return m_repeatCount; }
    // Passes per play; 0 is endless.
    void setRepeatCount(int32_t count) { m_repeatCount = count; }
    int32_t currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(int32_t frame) { m_currentFrame = frame; }
    bool animationPaused() const { return m_animationPaused; }
    // Setting it stops the animation at its next tick, without a finish report.
    void setAnimationPaused(bool paused) { m_animationPaused = paused; }
    bool animationFinished() const { return m_animationFinished; }
    SoundAnimationDelegate* delegate() const { return m_delegate; }
    void setDelegate(SoundAnimationDelegate* delegate) { m_delegate = delegate; }
    // The frame index at whose tick a sound starts; one never shown (e.g. -1) means none.
    int32_t soundFrameStart() const { return m_soundFrameStart; }
    void setSoundFrameStart(int32_t frame) { m_soundFrameStart = frame; }
    bool isCachedAnimation() const { return m_isCachedAnimation; }
    void setIsCachedAnimation(bool cached) { m_isCachedAnimation = cached; }
    bool loadPngImages() const { return m_loadPngImages; }
    int32_t layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int32_t layer) { m_layerIndex = layer; }
    platform::ImageView* layerView() const { return m_layerView; }
    platform::ImageView* imageView() const { return m_imageView; }
    void setImageView(platform::ImageView* view) { m_imageView = view; }
    // A one-shot request: when the animation starts its sound, freeze the clock until the sound really starts.
    bool waitForSoundSync() const { return m_waitForSoundSync; }
    void setWaitForSoundSync(bool wait) { m_waitForSoundSync = wait; }
    bool waitingForSoundSync() const { return m_waitingForSoundSync; }
    void setWaitingForSoundSync(bool waiting);
    bool usePermutationForSounds() const { return m_usePermutationForSounds; }
    void setUsePermutationForSounds(bool use) { m_usePermutationForSounds = use; }
    double animationStartTime() const { return m_animationStartTime; }
    int32_t animationFrameCount() const { return m_animationFrameCount; }

    // Playing.
    virtual void play(platform::ImageView* view);
    // One tick of the clock.
    void playNextFrame();
    // The frame the next tick shows; none ends the pass. Subclasses choose other frames and may move
    // `currentFrame` themselves.
    virtual FramePath nextFramePath();
    virtual void playSound();
    // Hands the sound to the delegate's player; answers whether it is starting.
    bool audioQueuePlayFile(const std::string& path);
    // Whether the last sound asked of the delegate could not start (or had nobody to play it).
    bool lastSoundRefused() const { return m_lastSoundRefused; }
    // The sound really started at `time` (Clock::monotonic() seconds): the clock runs on from there.
    void doSoundSyncWithTimeInterval(double time);
    virtual void onAnimationFinished();
    void resetCurrentFrame() { m_currentFrame = 0; }
    void resetFrameNumber() { m_currentFrame = 0; }
    // Draws the first frame into `imageView` (when one is set).
    virtual void resetAnimation();
    // The frame number due now: 10 per second since the start, the first at once.
    int32_t animationTimeFrameNumber() const;
    // The counted frame's nominal time minus the real time since the start, in seconds.
    double getTimestampCorrection() const;
    void addNewAnimationRecordingImage(const FramePath& path);
    void addCurrentFrameToRecording();
    std::shared_ptr<platform::Image> loadImageWithPath(const std::string& path) const;

    // Frame lists. Each builds a new list; the other animation is only read and may be this one. A range
    // from a to b takes a but not b and stops early at the end of the source list.
    void extendAnimationAtEndWithAnimation(const SoundAnimation& other);
    void extendAnimationAtEndWithAnimation(const SoundAnimation& other, int32_t fromFrame, int32_t toFrame);
    void extendAnimationAtBeginningWithAnimation(const SoundAnimation& other);
    void extendAnimationAtBeginningWithAnimation(const SoundAnimation& other, int32_t fromFrame, int32_t toFrame);
    // Inserts other's frames before own index `frame`; nothing when `frame` is past the own frames.
    void extendAnimationAtFrame(int32_t frame, const SoundAnimation& other, int32_t fromFrame, int32_t toFrame);
    void extendAnimationAtEndWithFrameAndCount(const std::string& path, int32_t count);
    void extendAnimationAtBeginningWithFrameAndCount(const std::string& path, int32_t count);
    void extendAnimationAtEndWithLastFrames(int32_t lastFrames, int32_t repeat);
    void extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other);
    // The frame at `index` shows `count` more times.
    void extendFrameAtIndex(int32_t index, int32_t count);
    // Keeps the frames before `index` and answers the removed tail.
    std::vector<std::string> deleteAnimationFramesFrom(int32_t index);

    // Resources. Frame folders lie under the root of the screen's device kind (its frames folder, with a "/"); sounds
    // are "wav" files in kSoundsFolder.
    static constexpr const char* kSoundsFolder = "SoundsTav";
    static std::string frameFolderRoot();
    // The folder's files of that extension, in file name order; only the first three for "listen".
    static std::vector<std::string> getImagesFromFolder(const std::string& folder, const std::string& imageType);
    std::vector<std::string> getImagesFromFolder(const std::string& folder) const;
    static std::vector<std::string> getSoundPathsFromNames(const Sounds& names);
    static std::optional<std::string> getSoundPath(const std::string& name);
    static std::optional<std::string> getSoundPath(const std::string& name, const std::string& type);
    static std::string getSoundPathInDocuments(const std::string& name);
    // Plays the bundle's wav sound of that name once as a short system sound; answers whether it started.
    static bool systemSoundPlayFile(const std::string& name);

    // The class-wide frame cache (made on first use, limited by device kind) and the start image.
    static std::shared_ptr<platform::Image> loadCachedImageWithPath(const std::string& path);
    // The cache key of a frame file: its folder's name, "/", its file name.
    static std::string cacheKeyForPath(const std::string& path);
    // The cache as it is now; null before the first cached load or after clearStaticContent.
    static std::shared_ptr<MemImageCache> imageCache();
    void loadAllImagesIntoCacheNow() const;
    // Drops the frame cache (memory warning); the next cached load makes a new one.
    static void clearStaticContent();
    static void setAnimationStartImagePath(const std::string& path);
    static std::string animationStartImagePath();
    static std::shared_ptr<platform::Image> animationStartImage();

private:
    void observeSoundStart();
    void stopObservingSoundStart();
    void stopAwaitingLateSoundStart();
    void stopTimer();

    Sounds m_soundFilenames;
    std::vector<std::string> m_soundIDs;
    std::string m_imagesFolderName;
    std::vector<std::string> m_images;
    int32_t m_repeatCount = 1;
    int32_t m_repeatCountCurrent = 0;
    int32_t m_currentFrame = 0;
    bool m_animationPaused = true;
    bool m_animationStart = false;
    bool m_animationFinished = false;
    SoundAnimationDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::Timer> m_timer;
    // The view the running clock draws into: the one given to the play() that started the clock.
    platform::ImageView* m_timerView = nullptr;
    // The frame the view showed before the current one: an uncached animation decodes its next frame into that
    // frame's memory once nothing else holds it, rather than into fresh pages at every frame.
    std::shared_ptr<platform::Image> m_spareFrame;
    platform::ImageView* m_imageView = nullptr;
    int32_t m_soundFrameStart = 0;
    bool m_isCachedAnimation = false;
    bool m_loadPngImages = false;
    int32_t m_layerIndex = 0;
    platform::ImageView* m_layerView = nullptr;
    double m_animationStartTime = 0;
    int32_t m_animationFrameCount = 0;
    bool m_waitForSoundSync = false;
    bool m_waitingForSoundSync = false;
    double m_waitingSince = 0;
    // The wait timed out: the sound's start, should it still come, resynchronises the clock.
    bool m_awaitingLateSoundStart = false;
    bool m_lastSoundRefused = false;
    bool m_observingSoundStart = false;
    bool m_usePermutationForSounds = false;
    std::unique_ptr<PermutationGenerator<std::string>> m_permutationForSounds;
};
