#pragma once

#include "Platform/Audio/AudioOutputQueue.h"
#include "Platform/Audio/AudioTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class AudioFile;
}
class AnimRecording;
class SoundProcessing;

// Plays sound through an output queue from one of three sources: the voice processor's output (the
// character's reply), the shared recorder's audio (a replayed performance) or a sound file in the voice
// format. Every buffer it plays is also handed to the shared recorder, which keeps it while a performance
// is recorded. When the queue really starts it posts "playbackQueueStarted" with the monotonic time the
// sound began (a double); when it has stopped, "playbackQueueStopped".
//
// Main thread only: the queue's callbacks and listener run on the main run loop.
class AQPlayer {
public:
    static constexpr int kNumberBuffers = 3;

    // The names of a playback queue's notifications. The player posts the start and the stop of its queue;
    // the controllers that drive a player (SpeakHereController, AQSoundPlayer) post the stop and the resume
    // of its sound around an interruption, with themselves as the object.
    static constexpr const char* kQueueStartedNotification = "playbackQueueStarted";
    static constexpr const char* kQueueStoppedNotification = "playbackQueueStopped";
    static constexpr const char* kQueueResumedNotification = "playbackQueueResumed";

    AQPlayer();
    ~AQPlayer();
    AQPlayer(const AQPlayer&) = delete;
    AQPlayer& operator=(const AQPlayer&) = delete;

    void CreateQueueForSoundProcessingBuffer(SoundProcessing* source, const platform::AudioStreamDescription& format);
    void CreateQueueForAnimRecordingBuffer(AnimRecording* source, const platform::AudioStreamDescription& format);
    void CreateQueueForFile(const std::string& path);
    void SetupNewQueue();

    // From the beginning, or, with `resume`, from where the sound stopped or paused. 0 on success.
    platform::OSStatus StartQueue(bool resume);
    platform::OSStatus StopQueue();
    platform::OSStatus PauseQueue();
    void DisposeQueue(bool closeFile);
    void CleanUpPrevQueue();
    platform::OSStatus SetQueueVolume(float volume);

    // A start was asked for and not yet reported, or the queue runs.
    bool WasQueueStarted() const { return mStartPending || mIsRunning != 0; }
    bool IsRunning() const { return mIsRunning != 0; }
    bool IsLooping() const { return mLooping; }
    bool IsInitialized() const { return mIsInitialized; }
    int64_t CurrentPacket() const { return mCurrentPacket; }
    const std::optional<std::string>& FilePath() const { return mFilePath; }
    platform::AudioOutputQueue* Queue() const { return mQueue.get(); }

    // Buffer bytes and packets per buffer for `seconds` of `format`, whose largest packet is `maxPacketSize`.
    static void CalculateBytesForTime(const platform::AudioStreamDescription& format, uint32_t maxPacketSize,
        double seconds, uint32_t* outBufferSize, uint32_t* outNumPackets);

    static void AQBufferCallback(void* userData, platform::AudioOutputQueue* queue, platform::AudioQueueBuffer* buffer);
    static void isRunningProc(void* userData, platform::AudioOutputQueue* queue,
        platform::AudioOutputQueue::Property property);

private:
    void fillBuffer(platform::AudioQueueBuffer* buffer);
    void bufferReturned(platform::AudioQueueBuffer* buffer);
    int bufferIndex(const platform::AudioQueueBuffer* buffer) const;
    void releaseBuffers();

    bool mStartPending = false;
    SoundProcessing* mSoundProcessingSource = nullptr;
    AnimRecording* mRecordingSource = nullptr;
    bool mLooping = false;
    std::unique_ptr<platform::AudioOutputQueue> mQueue;
    std::array<platform::AudioQueueBuffer*, kNumberBuffers> mBuffers{};
    std::unique_ptr<platform::AudioFile> mAudioFile;
    std::optional<std::string> mFilePath;
    platform::AudioStreamDescription mDataFormat;
    bool mIsInitialized = false;
    uint32_t mPacketsPerBuffer = 0;
    int64_t mCurrentPacket = 0;
    uint32_t mIsRunning = 0;
    bool mIsDone = false;

    // Which buffers the queue holds, and the packet each starts at: a resume plays on from the first
    // packet not yet heard and never refills a buffer the queue still holds.
    std::array<bool, kNumberBuffers> mBufferHeld{};
    std::array<int64_t, kNumberBuffers> mBufferPacket{};
    bool mPaused = false;
    bool mQueueWasStarted = false;
};
