#pragma once

#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/AnimLayeredImage.h"
#include "Classes/Sharing/AnimRecordingImage.h"
#include "Classes/ffmpeg/ffmpeg.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class SoundProcessing;
struct zavi_t;
struct dravo_avi_audio_t;

namespace platform {
class Image;
struct Rect;
struct AudioStreamDescription;
}

// Receives the progress and the end of a video conversion, on the main thread.
class AnimRecordingDelegate {
public:
    virtual ~AnimRecordingDelegate() = default;
    // The part of the whole conversion done so far, 0 to 1. The converting thread waits until it returns.
    virtual void updateConvertProgress(float progress) = 0;
    // The conversion has ended; `videoExists` says whether videoRecordingPath() now holds a finished video.
    // Posted without waiting, after the last progress report.
    virtual void convertDidFinish(bool videoExists) { (void)videoExists; }
};

// The shared recorder of a performance. While a recording runs it collects every frame the animations
// show (image events per layer, on a recording clock that leaves out the time the character listens),
// every buffer the playback queues play, and the character's reply at the moment listening began. At
// stop it turns the events into one AnimLayeredImage per 0.1 s and enters its replay state.
//
// Times are Clock::monotonic() seconds. The lock guards the audio buffer and the recording state against
// the playback queues' hand-overs; it is recursive because stopping clears the audio under it again.
//
// The recorder's own fields keep their established names (mEndTime, mStartTime, mAudioBuffer,
// mCurrentAudioFrame and the others without an underscore); the rest follow m_.
class AnimRecording {
public:
    using ImageEvents = std::vector<std::shared_ptr<AnimRecordingImage>>;

    // 53.0 s of the voice format.
    static constexpr int32_t kNumberOfFramesMax = 53 * AQRecorder::kSampleRate;

    // The one recorder of the app, created on first use and never freed.
    static AnimRecording& sharedRecording();

    AnimRecording();
    AnimRecording(const AnimRecording&) = delete;
    AnimRecording& operator=(const AnimRecording&) = delete;

    // The recording's life.
    void startRecording();
    void stopRecording();
    void markRecordingStop();
    void reInitForNewRecording();

    // The recording clock.
    double recordingTime() const;
    double listeningTime() const;
    double recordingTimeToTimeStamp(double time) const;
    void markListeningStart();
    void markListeningStop();
    void markListeningCancelled();
    void seekRecordingOneFrameForward();
    void seekRecordingForward(double seconds);

    // Image events. A path of none on an overlay layer hides that layer from then on.
    void addImage(const std::optional<std::string>& path, int32_t layer, AnimRecordingImage::Point position,
        float opacity, double timestampCorrection);
    void addImage(const std::optional<std::string>& path);
    void addImage(const std::optional<std::string>& path, double timestampCorrection);
    void addImage(const std::optional<std::string>& path, int32_t layer, AnimRecordingImage::Point position,
        float opacity);
    // The events of a layer, or null when it has none and `createIfMissing` is false.
    ImageEvents* getAnimationLayer(int32_t layer, bool createIfMissing);
    // The layer keys ("0", "1", ...) in numeric order.
    std::vector<std::string> getLayersKeys() const;

    // Audio in the voice format (11025 Hz mono 16-bit).
    int32_t addAudio(const int16_t* samples, int32_t numOfFrames);
    int32_t readAudioFromBuffer(int16_t* destination, int32_t startIndex, int32_t numOfFrames) const;
    // Writes the processor's reply into the buffer where the last listening span began; answers the
    // samples written. The write index stays: the caller moves the clock past the reply.
    int32_t addAudioFromSoundProcessingBufferToSoundStartMark(SoundProcessing* processor);
    void clearAudioBufferFromRecordingTime(bool force);
    void updateAudioBufferFromRecordingTime(bool force);

    // The frame list built at stop.
    void processImagesWithTime();
    std::shared_ptr<AnimRecordingImage> getBestRecImageForFrame(int32_t frame, const ImageEvents& events) const;
    AnimLayeredImage genLayeredImageForBaseImage(const AnimRecordingImage& baseImage,
        const std::vector<std::string>& layersKeys, int32_t frame);

    // --- Video writing (AnimRecordingVideo.cpp) ---
    //
    // Writes the video of the stopped recording into Documents/AR and answers whether a finished video is at
    // videoRecordingPath() afterwards (at once, without any work, when this recording was written already).
    // Runs on the calling thread, meant to be a worker: each progress report is handed to the delegate on the
    // main run loop and waits there; the end is posted to it as well. Nothing of a failed conversion is left
    // at videoRecordingPath(). One conversion runs at a time: a call while another runs answers false.
    bool writeFilesForVideoEncoding(std::weak_ptr<AnimRecordingDelegate> delegate);
    // Ends a running conversion early (from any thread); it then reports no video. A stop asked for while the
    // conversion is still to begin (its thread just started) stops it as it begins; the request ends with the
    // conversion, or with the next recording.
    void stopVideoConversion() { m_stopConversion = true; }
    // The front end that encodes the MP4 (main_ffmpeg unless a test puts another in its place).
    using VideoEncoder = std::function<int(int argc, const char* const argv[], const EncodingProgressCallback& progress,
        const std::atomic<bool>* stop)>;
    void setVideoEncoder(VideoEncoder encoder) { m_videoEncoder = std::move(encoder); }
    // Removes Documents/AR with everything in it.
    void deleteFilesForVideoEncoding();
    // Where the video of this recording goes: MP4 when AAC audio can be encoded, else AVI.
    std::string videoRecordingPath() const;
    bool isFFmpegVideo() const { return mIsFFmpegVideo; }
    // Asks whether AAC audio can be encoded, which makes the videos MP4 or AVI. The recorder asks once, when it
    // is made; a test that changes the answer (ConvertAudioUtils::setEncoderAvailableOverride) asks again. Not
    // while a conversion runs.
    void chooseVideoFormat();
    bool isVideoProcessed() const { return m_isVideoProcessed; }
    void setIsVideoProcessed(bool processed) { m_isVideoProcessed = processed; }
    // The video a conversion wrote last (set on the converting thread).
    std::optional<std::string> processedVideoPath() const;
    void setProcessedVideoPath(std::optional<std::string> path);
    // A frame image path kept for whoever wants it; nothing sets it.
    const std::optional<std::string>& currentImagePath() const { return m_currentImagePath; }
    void setCurrentImagePath(std::optional<std::string> path) { m_currentImagePath = std::move(path); }

    // Reports frame `frameNumber` of the current stage to the delegate as the whole conversion's progress.
    void updateProgress(int32_t frameNumber);
    // The JPEG file of one frame at `width` x `height`: a composited frame, or a resized plain one from the
    // cache in Documents. With `outData` its bytes too. None when the frame cannot be made.
    std::optional<std::string> getJpgDataForLayeredImage(const AnimLayeredImage& record, int width, int height,
        int32_t frameNumber, std::vector<uint8_t>* outData);
    std::vector<uint8_t> resizeAndRecompressImageFrame(const platform::Image& image, int width, int height) const;
    // The MP4 path's files: the WAV, its AAC conversion and one link per frame. True when all exist.
    bool writeFilesForVideoEncodingFFMPEG();
    bool writeSoundToWAVFileMono(const std::string& path, const platform::AudioStreamDescription& format) const;
    // The recorded samples as a two-channel 16-bit file at the format's sample rate, each sample on both
    // channels. False (with the reason logged) when the format is not 16-bit PCM or the file cannot be written.
    bool writeSoundToWAVFile(const std::string& path, const platform::AudioStreamDescription& format) const;
    // Appends the sound of `imgFramesCount` frames from sample `startIndex` as one chunk: the samples
    // written, 0 when fewer remain, -1 when the file could not be written.
    int32_t addAudioToMJPEG(int32_t startIndex, zavi_t* zavi, const dravo_avi_audio_t& audio,
        int32_t imgFramesCount) const;

    // Documents/AR, or a name inside it.
    static std::string documentsPathAR(const std::string& name = {});
    // The frame with its overlays drawn over the base image.
    static std::shared_ptr<platform::Image> mergeLayers(const AnimLayeredImage& record);
    // The part of `image` inside `rect` (points): the image drawn at minus the rectangle's origin into a
    // canvas of the rectangle's size, at scale 1. None for an empty rectangle.
    static std::shared_ptr<platform::Image> imageByCropping(const platform::Image& image, const platform::Rect& rect);
    // The name in Documents under which a plain frame resized to `width` x `height` is kept.
    static std::string resizedFrameCacheName(const std::string& imagePath, int width, int height);

    // The base frame a recording without any frame shows; supplied by the animation engine.
    void setStartImagePathProvider(std::function<std::string()> provider) { m_startImagePath = std::move(provider); }

    bool isRecording() const { return m_isRecording; }
    const std::vector<AnimLayeredImage>& imagePaths() const { return mImagePaths; }
    bool isAnimationReplay() const { return m_isAnimationReplay; }
    void setIsAnimationReplay(bool replay) { m_isAnimationReplay = replay; }
    bool didAddSoundWhileNotRecording() const { return m_didAddSoundWhileNotRecording; }
    void setDidAddSoundWhileNotRecording(bool added) { m_didAddSoundWhileNotRecording = added; }
    bool recordingPaused() const { return m_recordingPaused; }
    // Pausing cuts the paused span out of the clock, as listening does.
    void setRecordingPaused(bool paused);
    bool addFullPreRecordingSound() const { return m_addFullPreRecordingSound; }
    void setAddFullPreRecordingSound(bool add) { m_addFullPreRecordingSound = add; }
    bool isEndTimeSet() const { return mEndTime.has_value(); }

    // The recorded samples; valid up to currentAudioFrame().
    const int16_t* audioBuffer() const { return mAudioBuffer.get(); }
    int32_t currentAudioFrame() const { return mCurrentAudioFrame; }
    int32_t numberOfFramesMax() const { return mNumberOfFramesMax; }
    int32_t startListeningAudioFrame() const { return mStartListeningAudioFrame; }

private:
    double endOrNow() const;
    // A sample index for a span of the clock, clamped to the buffer.
    int32_t audioIndexForTime(double seconds) const;
    // The two ways of writing a conversion's video (AnimRecordingVideo.cpp).
    bool writeMP4(int width, int height, int bitRate);
    bool writeAVI(int width, int height);

    mutable std::recursive_mutex m_lock;
    std::optional<double> mEndTime;
    double mStartTime = 0;
    double mStartListeningTime = 0;
    int32_t mStartListeningAudioFrame = -1;
    bool mDidStartToListen = false;
    std::map<int32_t, ImageEvents> mAnimationLayers;
    std::vector<AnimLayeredImage> mImagePaths;
    int32_t mNumberOfFramesMax = kNumberOfFramesMax;
    int32_t mCurrentAudioFrame = 0;
    std::unique_ptr<int16_t[]> mAudioBuffer;
    bool m_isRecording = false;
    bool m_didAddSoundWhileNotRecording = false;
    double mPreRecSoundStartTime = 0;
    bool m_isAnimationReplay = false;
    bool m_recordingPaused = false;
    bool m_addFullPreRecordingSound = false;
    std::atomic<bool> m_isVideoProcessed = false;
    bool mIsFFmpegVideo = false;
    mutable std::mutex m_processedVideoPathLock;
    std::optional<std::string> m_processedVideoPath;
    std::optional<std::string> m_currentImagePath;

    // One conversion's working state.
    std::vector<std::string> mImageFinalPaths;
    float progressBarBase = 0;
    float progressBarCurrentFactor = 1;
    std::weak_ptr<AnimRecordingDelegate> m_delegate;
    std::atomic<bool> m_stopConversion = false;
    VideoEncoder m_videoEncoder = main_ffmpeg;
    std::function<std::string()> m_startImagePath;
};
