/*
 * Records a performance and turns it into a frame list. startRecording resets the state and keeps
 * whatever queued sound was not yet heard; while recording, addImage files timed image events per
 * layer and addAudio appends samples to one fixed buffer. Listening and pause spans are cut out of
 * the clock by moving mStartTime forward. stopRecording fixes the end time and calls
 * processImagesWithTime, which trims the audio to the clock and builds one AnimLayeredImage per
 * tenth of a second. The recursive lock is taken again inside clearAudioBufferFromRecordingTime
 * and updateAudioBufferFromRecordingTime while processImagesWithTime already holds it.
 */
#include "Classes/Sharing/AnimRecording.h"

#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Tenths of a second of slack when placing an event on its frame.
constexpr double kFrameTolerance = 1e-6;

} // namespace

AnimRecording& AnimRecording::sharedRecording()
{
    // A function-local static is initialised once even when the first calls race, so there is only
    // ever one recorder.
    static AnimRecording* recording = new AnimRecording;
    return *recording;
}

AnimRecording::AnimRecording()
    : mAudioBuffer(new int16_t[kNumberOfFramesMax]())
{
    chooseVideoFormat();
    mImagePaths.reserve(495);
}

void AnimRecording::chooseVideoFormat() { mIsFFmpegVideo = ConvertAudioUtils::IsAACAudioEncoderAvailable(); }

double AnimRecording::endOrNow() const { return mEndTime ? *mEndTime : platform::Clock::monotonic(); }

int32_t AnimRecording::audioIndexForTime(double seconds) const
{
    // Truncates toward zero. For example, 0.5 s at 11025 Hz gives 5512.5 samples, which becomes
    // 5512. The !(samples > 0) test also sends negative spans and NaN to 0.
    double samples = std::trunc(seconds * AQRecorder::kSampleRate);
    if (!(samples > 0))
        return 0;
    if (samples >= mNumberOfFramesMax)
        return mNumberOfFramesMax;
    return static_cast<int32_t>(samples);
}

// --- The recording's life ---

void AnimRecording::startRecording()
{
    std::lock_guard lock(m_lock);
    m_isAnimationReplay = false;
    mStartTime = platform::Clock::monotonic();

    // Sound that was already playing when the recording started: what has been heard is dropped, what is
    // queued but not yet heard becomes the start of the recording.
    if (m_didAddSoundWhileNotRecording) {
        // Example: the sound began 0.3 s before the start and 5000 samples were queued. Then
        // played is 3307, and the last 1693 samples move to the front.
        double heard = mStartTime - mPreRecSoundStartTime;
        if (heard > 0) {
            int32_t played = audioIndexForTime(heard);
            if (played < mCurrentAudioFrame) {
                int32_t rest = mCurrentAudioFrame - played;
                std::memmove(mAudioBuffer.get(), mAudioBuffer.get() + played, size_t(rest) * sizeof(int16_t));
                mCurrentAudioFrame = rest;
            } else {
                mCurrentAudioFrame = 0;
            }
        } else {
            mCurrentAudioFrame = 0;
        }
        m_didAddSoundWhileNotRecording = false;
    } else {
        mCurrentAudioFrame = 0;
    }
    // Zeroes everything past the kept sound, so no samples from an earlier recording can reach the
    // export.
    std::fill(mAudioBuffer.get() + mCurrentAudioFrame, mAudioBuffer.get() + mNumberOfFramesMax, int16_t(0));

    m_isRecording = true;
    mImagePaths.clear();
    mAnimationLayers.clear();

    mStartListeningTime = platform::Clock::monotonic();
    mStartListeningAudioFrame = -1;
    mDidStartToListen = false;
    mEndTime.reset();
}

void AnimRecording::markRecordingStop() { mEndTime = platform::Clock::monotonic(); }

void AnimRecording::stopRecording()
{
    std::lock_guard lock(m_lock);
    // The end time is fixed before processImagesWithTime runs, so recordingTime stops advancing.
    // Replay is set first, so addAudio refuses further samples.
    m_isVideoProcessed = false;
    // A stop asked of an earlier conversion is no stop of this recording's.
    m_stopConversion = false;
    m_isRecording = false;
    if (!mEndTime)
        markRecordingStop();
    m_isAnimationReplay = true;
    processImagesWithTime();
}

void AnimRecording::reInitForNewRecording()
{
    mEndTime.reset();
    m_isAnimationReplay = false;
}

// --- The clock ---

double AnimRecording::recordingTime() const { return endOrNow() - mStartTime; }

double AnimRecording::listeningTime() const { return endOrNow() - mStartListeningTime; }

double AnimRecording::recordingTimeToTimeStamp(double time) const { return time - mStartTime; }

void AnimRecording::markListeningStart()
{
    // setRecordingPaused relies on this early return: it calls this before setting the paused
    // flag.
    if (m_recordingPaused || !m_isRecording)
        return;
    double now = platform::Clock::monotonic();
    mDidStartToListen = true;
    mStartListeningTime = now;
    // The reply is inserted here; a mark at or past the buffer's end is left alone by the insertion.
    mStartListeningAudioFrame = audioIndexForTime(now - mStartTime);
}

void AnimRecording::markListeningStop()
{
    if (m_recordingPaused || !m_isRecording || !mDidStartToListen)
        return;
    mDidStartToListen = false;
    double listened = listeningTime();
    // Shifting the start by the span removes it from recordingTime. Example: start at 10.0 and
    // listening from 12.0 to 15.0 moves the start to 13.0, so at 16.0 the clock reads 3.0.
    if (listened > 0)
        mStartTime += listened;
    // The mark stays: the reply is inserted right after the span closes.
}

void AnimRecording::markListeningCancelled() { mDidStartToListen = false; }

// Moving the start back advances the clock by one frame of the frame list.
void AnimRecording::seekRecordingOneFrameForward() { mStartTime -= 0.1; }

void AnimRecording::seekRecordingForward(double seconds) { mStartTime -= seconds; }

void AnimRecording::setRecordingPaused(bool paused)
{
    std::lock_guard lock(m_lock);
    if (paused == m_recordingPaused)
        return;
    // Pausing reuses the listening span fields. The flag is set after markListeningStart and
    // cleared before markListeningStop, because both return at once while paused.
    if (paused) {
        markListeningStart();
        m_recordingPaused = true;
    } else {
        m_recordingPaused = false;
        markListeningStop();
    }
}

// --- Image events ---

void AnimRecording::addImage(const std::optional<std::string>& path, int32_t layer, AnimRecordingImage::Point position,
    float opacity, double timestampCorrection)
{
    if (m_recordingPaused || !m_isRecording)
        return;
    // A base event without a path is dropped; only overlay layers use none to hide themselves.
    if (layer == 0 && !path)
        return;
    auto image = std::make_shared<AnimRecordingImage>(path, recordingTime() + timestampCorrection);
    image->setLayerIndex(layer);
    image->setImagePosition(position);
    image->setImageOpacity(opacity);
    getAnimationLayer(layer, true)->push_back(std::move(image));
}

void AnimRecording::addImage(const std::optional<std::string>& path) { addImage(path, 0, {}, 1.0f, 0.0); }

void AnimRecording::addImage(const std::optional<std::string>& path, double timestampCorrection)
{
    addImage(path, 0, {}, 1.0f, timestampCorrection);
}

void AnimRecording::addImage(const std::optional<std::string>& path, int32_t layer, AnimRecordingImage::Point position,
    float opacity)
{
    addImage(path, layer, position, opacity, 0.0);
}

AnimRecording::ImageEvents* AnimRecording::getAnimationLayer(int32_t layer, bool createIfMissing)
{
    // Layers live in a std::map keyed by number, so getLayersKeys yields them in ascending numeric
    // order, negatives first.
    auto it = mAnimationLayers.find(layer);
    if (it != mAnimationLayers.end())
        return &it->second;
    if (!createIfMissing)
        return nullptr;
    ImageEvents& events = mAnimationLayers[layer];
    events.reserve(100);
    return &events;
}

std::vector<std::string> AnimRecording::getLayersKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(mAnimationLayers.size());
    for (const auto& [layer, events] : mAnimationLayers)
        keys.push_back(std::to_string(layer));
    return keys;
}

// --- Audio ---

int32_t AnimRecording::addAudio(const int16_t* samples, int32_t numOfFrames)
{
    // Once the recording has stopped or its end is marked, no samples are taken. The first sound
    // that arrives while idle marks when the pre-recording sound began, which startRecording uses.
    if (m_isAnimationReplay || mEndTime)
        return 0;
    std::lock_guard lock(m_lock);
    if (!m_isRecording && !m_didAddSoundWhileNotRecording) {
        m_didAddSoundWhileNotRecording = true;
        mPreRecSoundStartTime = platform::Clock::monotonic();
    }
    if (!samples || numOfFrames <= 0)
        return 0;
    // Samples past the buffer's end are dropped. Example: with 100 free places and 300 offered,
    // 100 are taken and returned.
    int32_t taken = std::min(numOfFrames, mNumberOfFramesMax - mCurrentAudioFrame);
    if (taken <= 0)
        return 0;
    std::memcpy(mAudioBuffer.get() + mCurrentAudioFrame, samples, size_t(taken) * sizeof(int16_t));
    mCurrentAudioFrame += taken;
    return taken;
}

int32_t AnimRecording::readAudioFromBuffer(int16_t* destination, int32_t startIndex, int32_t numOfFrames) const
{
    // Only samples below the write index are copied. A start at or past it answers 0.
    if (!destination || startIndex < 0 || numOfFrames <= 0 || startIndex >= mCurrentAudioFrame)
        return 0;
    int32_t count = std::min(mCurrentAudioFrame - startIndex, numOfFrames);
    std::memcpy(destination, mAudioBuffer.get() + startIndex, size_t(count) * sizeof(int16_t));
    return count;
}

int32_t AnimRecording::addAudioFromSoundProcessingBufferToSoundStartMark(SoundProcessing* processor)
{
    // A mark of -1 means no listening span has begun since the start.
    if (!processor || mStartListeningAudioFrame < 0 || mStartListeningAudioFrame >= mNumberOfFramesMax)
        return 0;
    int32_t room = mNumberOfFramesMax - mStartListeningAudioFrame;
    // A negative result from CopyBuffer is reported as 0. mCurrentAudioFrame does not move.
    return std::max(0, processor->CopyBuffer(mAudioBuffer.get() + mStartListeningAudioFrame, room));
}

void AnimRecording::clearAudioBufferFromRecordingTime(bool force)
{
    // Without force the call is ignored after stop; processImagesWithTime forces it.
    if (!force && (m_isAnimationReplay || mEndTime))
        return;
    std::lock_guard lock(m_lock);
    if (m_isRecording || force) {
        updateAudioBufferFromRecordingTime(force);
    } else {
        // Idle: the pre-recording sound starts anew with the sound about to play.
        mCurrentAudioFrame = 0;
        m_didAddSoundWhileNotRecording = false;
    }
}

void AnimRecording::updateAudioBufferFromRecordingTime(bool)
{
    std::lock_guard lock(m_lock);
    int32_t previous = mCurrentAudioFrame;
    // Example: at 2.0 s on the clock the index becomes 22050. A previous index of 30000 zeroes
    // 22050 up to 29999. If the index jumps forward instead, the gap is already zeros from
    // startRecording.
    mCurrentAudioFrame = audioIndexForTime(recordingTime());
    // Sound queued ahead of the clock was never heard.
    if (previous > mCurrentAudioFrame)
        std::fill(mAudioBuffer.get() + mCurrentAudioFrame, mAudioBuffer.get() + previous, int16_t(0));
}

// --- The frame list ---

void AnimRecording::processImagesWithTime()
{
    std::lock_guard lock(m_lock);
    mImagePaths.clear();
    clearAudioBufferFromRecordingTime(true);

    // Whole seconds: 7 to 16 frames more than the tenths recorded.
    double tenths = std::trunc(recordingTime() * 10.0 + kFrameTolerance);
    // Example: 2.35 s is 23 tenths, rest 3, so 30 frames. 2.45 s is 24 tenths, rest 4, so 40
    // frames. 2.0 s is 20 tenths, so 30 frames.
    int64_t frames = tenths > 0 ? static_cast<int64_t>(tenths) : 0;
    int64_t rest = frames % 10;
    if (rest == 0)
        frames += 10;
    else
        frames += (10 - rest) + (rest >= 4 ? 10 : 0);

    // The audio index is set to the video's length, for example 30 frames gives 33075 samples. Any
    // part past the recorded sound is zeros.
    int64_t samples = frames * AQRecorder::kSampleRate / 10;
    mCurrentAudioFrame = static_cast<int32_t>(std::min<int64_t>(samples, mNumberOfFramesMax));

    ImageEvents* baseEvents = getAnimationLayer(0, false);
    if (!baseEvents || baseEvents->empty()) {
        std::string startImage = m_startImagePath ? m_startImagePath() : std::string();
        if (startImage.empty())
            platform::log("AnimRecording: no start image for a recording without frames\n");
        // m_isRecording is raised for a moment so the guard in addImage lets the start image
        // through. An empty path still has a value, so it is not dropped.
        bool wasRecording = m_isRecording;
        m_isRecording = true;
        addImage(startImage);
        m_isRecording = wasRecording;
        baseEvents = getAnimationLayer(0, false);
    }
    if (!baseEvents || baseEvents->empty())
        return;

    std::vector<std::string> keys = getLayersKeys();
    mImagePaths.reserve(size_t(frames));
    // Frames before the first event's tenth find no best event and keep the first image.
    std::shared_ptr<AnimRecordingImage> base = baseEvents->front();
    for (int64_t i = 0; i < frames; ++i) {
        // For each frame the latest base event at or before it wins. Layer events are appended in
        // clock order.
        if (auto best = getBestRecImageForFrame(static_cast<int32_t>(i), *baseEvents))
            base = std::move(best);
        mImagePaths.push_back(genLayeredImageForBaseImage(*base, keys, static_cast<int32_t>(i)));
    }
}

std::shared_ptr<AnimRecordingImage> AnimRecording::getBestRecImageForFrame(int32_t frame,
    const ImageEvents& events) const
{
    // Example: with events at 0.0, 0.45 and 1.2 s, frames 4 to 11 get 0.45 and frame 12 gets 1.2.
    // The answer is null when every event lies after the frame.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        // Nominal times are sums of tenths; the tolerance keeps 1.2 s from landing on frame 11.
        if (std::floor((*it)->time() * 10.0 + kFrameTolerance) <= frame)
            return *it;
    }
    return nullptr;
}

AnimLayeredImage AnimRecording::genLayeredImageForBaseImage(const AnimRecordingImage& baseImage,
    const std::vector<std::string>& layersKeys, int32_t frame)
{
    // A base event without a path gives an empty base path.
    AnimLayeredImage record(baseImage.imagePath().value_or(std::string()));
    for (const std::string& key : layersKeys) {
        int32_t layer = std::stoi(key);
        // Layer 0 is the base itself. An overlay with no event yet at this frame adds nothing.
        if (layer == 0)
            continue;
        ImageEvents* events = getAnimationLayer(layer, false);
        if (!events)
            continue;
        if (auto best = getBestRecImageForFrame(frame, *events))
            record.addLayeredImage(std::move(best));
    }
    return record;
}
