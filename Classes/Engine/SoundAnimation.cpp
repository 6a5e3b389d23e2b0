#include "Classes/Engine/SoundAnimation.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/MemImageCache.h"
#include "Classes/Engine/PermutationGenerator.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/SoundAnimationDelegate.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Platform/Audio/SystemSound.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace {

const char* const kListenFolder = "listen";

// The moment a sound really started, carried by the player's start notification (monotonic seconds).
std::optional<double> soundStartTime(const platform::Notification& notification)
{
    if (const platform::Date* date = notification.objectAs<platform::Date>())
        return date->seconds;
    if (const double* seconds = notification.objectAs<double>())
        return *seconds;
    return std::nullopt;
}

// Class-wide state: the frame cache and the start image. Locked, since the video conversion thread loads
// frames through the cache while the main thread may drop it.
struct SharedState {
    std::mutex mutex;
    std::shared_ptr<MemImageCache> cache;
    std::string startImagePath;
    std::shared_ptr<platform::Image> startImage;
};

SharedState& shared()
{
    static SharedState state;
    return state;
}

// Appends source[from, to) to `into`, stopping at the end of the source.
void appendRange(std::vector<std::string>& into, const std::vector<std::string>& source, int32_t from, int32_t to)
{
    int32_t end = std::min<int32_t>(to, static_cast<int32_t>(source.size()));
    for (int32_t i = std::max(from, 0); i < end; ++i)
        into.push_back(source[i]);
}

uint32_t randomNumber() { return platform::random32(); }

} // namespace

SoundAnimation::SoundAnimation() = default;

SoundAnimation::SoundAnimation(const std::string& folder, Sounds sounds, bool loadPngImages, bool loadImagesPaths)
{
    m_loadPngImages = loadPngImages;
    if (loadImagesPaths)
        m_images = getImagesFromFolder(folder);
    m_soundFilenames = std::move(sounds);
    m_soundIDs = getSoundPathsFromNames(m_soundFilenames);
    m_imagesFolderName = folder;
}

SoundAnimation::SoundAnimation(const std::string& folder, Sounds sounds, bool loadPngImages)
    : SoundAnimation(folder, std::move(sounds), loadPngImages, true)
{
}

SoundAnimation::SoundAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds), false, true)
{
}

SoundAnimation::SoundAnimation(const std::string& folder, const std::string& sound)
    : SoundAnimation(folder, sound.empty() ? Sounds{} : Sounds{std::vector<std::string>{sound}})
{
}

SoundAnimation::SoundAnimation(const std::string& folder, int32_t fromFrame, int32_t toFrame, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
    std::vector<std::string> kept;
    appendRange(kept, m_images, fromFrame, toFrame == INT32_MAX ? toFrame : toFrame + 1);
    m_images = std::move(kept);
}

SoundAnimation::~SoundAnimation()
{
    stopTimer();
    stopObservingSoundStart();
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<SoundAnimation>(folder, std::move(sounds));
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const std::string& folder, const std::string& sound)
{
    return std::make_shared<SoundAnimation>(folder, sound);
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const std::string& folder, int32_t fromFrame,
    int32_t toFrame, Sounds sounds)
{
    return std::make_shared<SoundAnimation>(folder, fromFrame, toFrame, std::move(sounds));
}

// ---- Playing

void SoundAnimation::play(platform::ImageView* view)
{
    m_layerView = view;
    m_repeatCountCurrent = m_repeatCount;
    resetCurrentFrame();
    m_animationPaused = false;
    m_animationStart = true;
    m_animationFinished = false;
    setWaitingForSoundSync(false);
    m_animationStartTime = platform::Clock::monotonic();
    m_animationFrameCount = 0;
    if (!m_timer) {
        // The clock does not own its animation: an animation its owner drops stops with it.
        m_timerView = view;
        std::weak_ptr<SoundAnimation> weak = weak_from_this();
        if (weak.expired()) {
            m_timer = platform::RunLoop::current().scheduleTimer(kFrameInterval, true, [this] { playNextFrame(); });
        } else {
            m_timer = platform::RunLoop::current().scheduleTimer(kFrameInterval, true, [weak] {
                if (std::shared_ptr<SoundAnimation> self = weak.lock())
                    self->playNextFrame();
            });
        }
    }
    playNextFrame();
    QzAnalitics::animStartEvent(m_imagesFolderName);
}

void SoundAnimation::stopTimer()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    m_timerView = nullptr;
    m_spareFrame.reset();
}

void SoundAnimation::playNextFrame()
{
    // The delegate may drop its last reference to this animation while being told it finished.
    std::shared_ptr<SoundAnimation> keepAlive = weak_from_this().lock();
    // A late tick catches up frame by frame: every skipped frame still starts its sound and reaches the
    // recorder with its own nominal time; only the frame due now is drawn.
    for (;;) {
        if (m_animationPaused) {
            stopTimer();
            stopAwaitingLateSoundStart();
            return;
        }
        if (m_waitingForSoundSync) {
            double waited = platform::Clock::monotonic() - m_waitingSince;
            if (waited < kSoundSyncTimeout)
                return;
            platform::log("SoundAnimation: no start reported for the sound of \"%s\" after %.1f s; "
                          "running on its own clock until it comes\n",
                m_imagesFolderName.c_str(), waited);
            // The frames run on from here; a start reported later still puts them back in step.
            m_animationStartTime = platform::Clock::monotonic();
            m_waitingForSoundSync = false;
            m_awaitingLateSoundStart = true;
        }
        int32_t due = animationTimeFrameNumber();
        if (m_animationFrameCount >= due)
            return;
        if (m_animationFinished) {
            stopTimer();
            stopAwaitingLateSoundStart();
            m_animationPaused = true;
            QzAnalitics::animFinishedEvent(m_imagesFolderName);
            onAnimationFinished();
            if (m_delegate)
                m_delegate->animationDidFinish(this);
            return;
        }
        if (m_soundFrameStart == m_currentFrame)
            playSound();
        FramePath path = nextFramePath();
        m_currentFrame += 1;
        bool lastPassEnded = false;
        if (m_currentFrame == static_cast<int32_t>(m_images.size()) || !path) {
            if (m_repeatCount == 0) {
                m_currentFrame = 0;
            } else {
                m_repeatCountCurrent -= 1;
                if (m_repeatCountCurrent >= 1)
                    m_currentFrame = 0;
                else
                    lastPassEnded = true;
            }
        }
        m_animationFrameCount += 1;
        // A single-frame animation draws its frame only once.
        bool draw = path && (m_animationStart || m_images.size() != 1);
        if (lastPassEnded)
            m_animationFinished = true;
        m_animationStart = false;
        if (m_animationFrameCount < due) {
            if (path)
                addNewAnimationRecordingImage(path);
            continue;
        }
        if (m_animationFrameCount == due && draw) {
            if (m_timerView) {
                std::shared_ptr<platform::Image> shown = m_timerView->image();
                m_timerView->setImage(m_isCachedAnimation
                        ? loadCachedImageWithPath(*path)
                        : platform::Image::fromFile(*path, std::exchange(m_spareFrame, nullptr)));
                m_spareFrame = std::move(shown);
            }
            addNewAnimationRecordingImage(path);
        }
        return;
    }
}

SoundAnimation::FramePath SoundAnimation::nextFramePath()
{
    // Out of range (an empty list, or a frame set past the end) ends the pass.
    if (m_currentFrame < 0 || m_currentFrame >= static_cast<int32_t>(m_images.size()))
        return std::nullopt;
    return m_images[m_currentFrame];
}

void SoundAnimation::playSound()
{
    if (!m_soundFilenames || m_soundIDs.empty()) {
        m_lastSoundRefused = true;
        return;
    }
    std::string path;
    if (m_usePermutationForSounds) {
        if (!m_permutationForSounds)
            m_permutationForSounds = std::make_unique<PermutationGenerator<std::string>>(m_soundIDs);
        path = m_permutationForSounds->nextObject();
    } else {
        path = m_soundIDs[randomNumber() % m_soundIDs.size()];
    }
    audioQueuePlayFile(path);
}

bool SoundAnimation::audioQueuePlayFile(const std::string& path)
{
    m_lastSoundRefused = true;
    if (path.empty() || !m_delegate)
        return false;
    bool wait = m_waitForSoundSync;
    m_waitForSoundSync = false;
    // Armed before the delegate is asked, since its player may report the start while starting.
    if (wait)
        setWaitingForSoundSync(true);
    bool starting = m_delegate->animationPlaySound(path);
    m_lastSoundRefused = !starting;
    if (wait && !starting && m_waitingForSoundSync) {
        // A sound that cannot start is never reported: run on at once rather than freeze.
        setWaitingForSoundSync(false);
    }
    return starting;
}

void SoundAnimation::setWaitingForSoundSync(bool waiting)
{
    if (waiting && !m_waitingForSoundSync)
        m_waitingSince = platform::Clock::monotonic();
    m_waitingForSoundSync = waiting;
    m_awaitingLateSoundStart = false;
    if (waiting)
        observeSoundStart();
    else
        stopObservingSoundStart();
}

void SoundAnimation::stopAwaitingLateSoundStart()
{
    if (!m_awaitingLateSoundStart)
        return;
    m_awaitingLateSoundStart = false;
    stopObservingSoundStart();
}

void SoundAnimation::doSoundSyncWithTimeInterval(double time)
{
    m_animationStartTime = time;
    setWaitingForSoundSync(false);
}

void SoundAnimation::onAnimationFinished() { }

void SoundAnimation::resetAnimation()
{
    if (!m_imageView || m_images.empty())
        return;
    m_imageView->setImage(platform::Image::fromFile(m_images.front()));
}

int32_t SoundAnimation::animationTimeFrameNumber() const
{
    double elapsed = platform::Clock::monotonic() - m_animationStartTime;
    return static_cast<int32_t>(std::lround(elapsed * 10.0)) + 1;
}

double SoundAnimation::getTimestampCorrection() const
{
    double elapsed = platform::Clock::monotonic() - m_animationStartTime;
    return (m_animationFrameCount - (1.0 + elapsed * 10.0)) / 10.0;
}

void SoundAnimation::addNewAnimationRecordingImage(const FramePath& path)
{
    // The listening pose is left out: the recording replaces the user's turn with the character's reply.
    if (m_imagesFolderName == kListenFolder)
        return;
    AnimRecording& recording = AnimRecording::sharedRecording();
    double correction = getTimestampCorrection();
    if (m_layerIndex == 0) {
        recording.addImage(path, correction);
        return;
    }
    platform::Point origin = m_layerView ? m_layerView->frame().origin : platform::Point{};
    recording.addImage(path, m_layerIndex,
        AnimRecordingImage::Point{static_cast<float>(origin.x), static_cast<float>(origin.y)}, 1.0f, correction);
}

void SoundAnimation::addCurrentFrameToRecording() { addNewAnimationRecordingImage(nextFramePath()); }

std::shared_ptr<platform::Image> SoundAnimation::loadImageWithPath(const std::string& path) const
{
    if (m_isCachedAnimation)
        return loadCachedImageWithPath(path);
    return platform::Image::fromFile(path);
}

void SoundAnimation::observeSoundStart()
{
    if (m_observingSoundStart)
        return;
    m_observingSoundStart = true;
    std::weak_ptr<SoundAnimation> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter().addObserver(this, AQPlayer::kQueueStartedNotification,
        [this, weak](const platform::Notification& notification) {
            std::optional<double> time = soundStartTime(notification);
            if (!time) {
                platform::log("SoundAnimation: \"%s\" without a start time\n", AQPlayer::kQueueStartedNotification);
                return;
            }
            if (platform::RunLoop::isMainThread()) {
                if (m_waitingForSoundSync || m_awaitingLateSoundStart)
                    doSoundSyncWithTimeInterval(*time);
                return;
            }
            // The animation lives on the main thread; a shared one is told there.
            platform::RunLoop::main().post([weak, time] {
                if (std::shared_ptr<SoundAnimation> self = weak.lock();
                    self && (self->m_waitingForSoundSync || self->m_awaitingLateSoundStart))
                    self->doSoundSyncWithTimeInterval(*time);
            });
        });
}

void SoundAnimation::stopObservingSoundStart()
{
    if (!m_observingSoundStart)
        return;
    m_observingSoundStart = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this, AQPlayer::kQueueStartedNotification);
}

// ---- Frame lists

void SoundAnimation::extendAnimationAtEndWithAnimation(const SoundAnimation& other)
{
    extendAnimationAtEndWithAnimation(other, 0, INT32_MAX);
}

void SoundAnimation::extendAnimationAtEndWithAnimation(const SoundAnimation& other, int32_t fromFrame, int32_t toFrame)
{
    std::vector<std::string> list = m_images;
    appendRange(list, other.m_images, fromFrame, toFrame);
    m_images = std::move(list);
}

void SoundAnimation::extendAnimationAtBeginningWithAnimation(const SoundAnimation& other)
{
    extendAnimationAtBeginningWithAnimation(other, 0, INT32_MAX);
}

void SoundAnimation::extendAnimationAtBeginningWithAnimation(const SoundAnimation& other, int32_t fromFrame,
    int32_t toFrame)
{
    std::vector<std::string> list;
    appendRange(list, other.m_images, fromFrame, toFrame);
    list.insert(list.end(), m_images.begin(), m_images.end());
    m_images = std::move(list);
}

void SoundAnimation::extendAnimationAtFrame(int32_t frame, const SoundAnimation& other, int32_t fromFrame,
    int32_t toFrame)
{
    std::vector<std::string> list;
    for (int32_t i = 0; i < static_cast<int32_t>(m_images.size()); ++i) {
        if (i == frame)
            appendRange(list, other.m_images, fromFrame, toFrame);
        list.push_back(m_images[i]);
    }
    m_images = std::move(list);
}

void SoundAnimation::extendAnimationAtEndWithFrameAndCount(const std::string& path, int32_t count)
{
    std::vector<std::string> list = m_images;
    for (int32_t i = 0; i < count; ++i)
        list.push_back(path);
    m_images = std::move(list);
}

void SoundAnimation::extendAnimationAtBeginningWithFrameAndCount(const std::string& path, int32_t count)
{
    std::vector<std::string> list;
    for (int32_t i = 0; i < count; ++i)
        list.push_back(path);
    list.insert(list.end(), m_images.begin(), m_images.end());
    m_images = std::move(list);
}

void SoundAnimation::extendAnimationAtEndWithLastFrames(int32_t lastFrames, int32_t repeat)
{
    int32_t size = static_cast<int32_t>(m_images.size());
    int32_t from = size - std::clamp(lastFrames, 0, size);
    std::vector<std::string> list = m_images;
    for (int32_t r = 0; r < repeat; ++r)
        appendRange(list, m_images, from, size);
    m_images = std::move(list);
}

void SoundAnimation::extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other)
{
    std::vector<std::string> list = m_images;
    list.insert(list.end(), other.m_images.rbegin(), other.m_images.rend());
    m_images = std::move(list);
}

void SoundAnimation::extendFrameAtIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= static_cast<int32_t>(m_images.size()) || count <= 0)
        return;
    std::vector<std::string> list = m_images;
    list.insert(list.begin() + index, count, m_images[index]);
    m_images = std::move(list);
}

std::vector<std::string> SoundAnimation::deleteAnimationFramesFrom(int32_t index)
{
    size_t keep = static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_images.size())));
    std::vector<std::string> tail(m_images.begin() + keep, m_images.end());
    m_images.resize(keep);
    return tail;
}

// ---- Resources

std::string SoundAnimation::frameFolderRoot() { return std::string(platform::Screen::main().kind().frames) + "/"; }

std::vector<std::string> SoundAnimation::getImagesFromFolder(const std::string& folder, const std::string& imageType)
{
    std::string subfolder = frameFolderRoot() + folder;
    std::vector<std::string> paths = platform::Bundle::main().pathsForResourcesOfType(imageType, subfolder);
    if (paths.empty())
        platform::log("SoundAnimation: no %s frames in %s\n", imageType.c_str(), subfolder.c_str());
    if (folder == kListenFolder && paths.size() > 3)
        paths.resize(3);
    return paths;
}

std::vector<std::string> SoundAnimation::getImagesFromFolder(const std::string& folder) const
{
    return getImagesFromFolder(folder, m_loadPngImages ? "png" : "jpg");
}

std::vector<std::string> SoundAnimation::getSoundPathsFromNames(const Sounds& names)
{
    std::vector<std::string> paths;
    if (!names)
        return paths;
    for (const std::string& name : *names) {
        if (name.empty()) {
            paths.emplace_back();
            continue;
        }
        std::optional<std::string> path = getSoundPath(name);
        paths.push_back(path ? *path : getSoundPathInDocuments(name));
    }
    return paths;
}

std::optional<std::string> SoundAnimation::getSoundPath(const std::string& name) { return getSoundPath(name, "wav"); }

std::optional<std::string> SoundAnimation::getSoundPath(const std::string& name, const std::string& type)
{
    return platform::Bundle::main().pathForResource(name, type, kSoundsFolder);
}

std::string SoundAnimation::getSoundPathInDocuments(const std::string& name)
{
    return platform::Paths::documentsPath(name + ".wav");
}

bool SoundAnimation::systemSoundPlayFile(const std::string& name)
{
    auto path = name.empty() ? std::nullopt : getSoundPath(name);
    if (!path)
        return false;
    return platform::SystemSound::play(*path);
}

// ---- Frame cache and start image

std::string SoundAnimation::cacheKeyForPath(const std::string& path)
{
    std::filesystem::path p(path);
    return p.parent_path().filename().string() + "/" + p.filename().string();
}

std::shared_ptr<platform::Image> SoundAnimation::loadCachedImageWithPath(const std::string& path)
{
    std::shared_ptr<MemImageCache> cache;
    {
        SharedState& state = shared();
        std::lock_guard lock(state.mutex);
        if (!state.cache)
            state.cache = std::make_shared<MemImageCache>(
                platform::Screen::main().isTablet() ? kTabletCacheBytes : kPhoneCacheBytes);
        cache = state.cache;
    }
    std::string key = cacheKeyForPath(path);
    if (std::shared_ptr<platform::Image> image = cache->getImage(key))
        return image;
    std::shared_ptr<platform::Image> image = platform::Image::fromFile(path);
    if (!image)
        platform::log("SoundAnimation: cannot load frame %s\n", path.c_str());
    cache->addImage(image, key);
    return image;
}

std::shared_ptr<MemImageCache> SoundAnimation::imageCache()
{
    SharedState& state = shared();
    std::lock_guard lock(state.mutex);
    return state.cache;
}

void SoundAnimation::loadAllImagesIntoCacheNow() const
{
    if (!m_isCachedAnimation)
        return;
    for (const std::string& path : m_images)
        loadCachedImageWithPath(path);
}

void SoundAnimation::clearStaticContent()
{
    SharedState& state = shared();
    std::lock_guard lock(state.mutex);
    state.cache.reset();
}

void SoundAnimation::setAnimationStartImagePath(const std::string& path)
{
    std::shared_ptr<platform::Image> image = platform::Image::fromFile(path);
    if (!image)
        platform::log("SoundAnimation: cannot load the start image %s\n", path.c_str());
    {
        SharedState& state = shared();
        std::lock_guard lock(state.mutex);
        state.startImagePath = path;
        state.startImage = std::move(image);
    }
    // A recording without any frame shows the start image.
    AnimRecording::sharedRecording().setStartImagePathProvider(&SoundAnimation::animationStartImagePath);
}

std::string SoundAnimation::animationStartImagePath()
{
    SharedState& state = shared();
    std::lock_guard lock(state.mutex);
    return state.startImagePath;
}

std::shared_ptr<platform::Image> SoundAnimation::animationStartImage()
{
    SharedState& state = shared();
    std::lock_guard lock(state.mutex);
    return state.startImage;
}
