#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class AudioInputQueue;
struct AudioQueueBuffer;
}
class SoundProcessing;

// Captures the microphone in the voice format (16-bit signed mono PCM at 11025 Hz, in buffers of 0.1 s)
// and hands every buffer to the voice processor it owns. The callback runs on the input queue's own
// thread; everything else on the main thread. The flags the scene polls are atomic.
class AQRecorder {
public:
    static constexpr int kNumberRecordBuffers = 3;
    // The voice format's rate (samples a second), which the whole app works in.
    static constexpr int32_t kSampleRate = 11025;

    AQRecorder();
    ~AQRecorder();
    AQRecorder(const AQRecorder&) = delete;
    AQRecorder& operator=(const AQRecorder&) = delete;

    // The voice format used everywhere in the app.
    static platform::AudioStreamDescription GetRecordingAudioFormat();
    void SetupAudioFormat(uint32_t formatID);

    // Nothing is ever written to `fileName`; capture only feeds the processor.
    void StartRecord(const std::string& fileName);
    void StopRecord();
    // Bytes of a buffer holding `seconds` of `format`; 0 when that cannot be known.
    int ComputeRecordBufferSize(const platform::AudioStreamDescription& format, float seconds);
    void CopyEncoderCookieToFile();

    bool IsRunning() const { return mIsRunning; }
    bool IsTalkBufferReady() const { return mTalkBufferReady; }
    void SetTalkBufferReady(bool ready) { mTalkBufferReady = ready; }
    bool IsIgnoringInput() const { return mIgnoreInput; }
    void SetIgnoreInput(bool ignore) { mIgnoreInput = ignore; }
    SoundProcessing* GetSoundProcessing() const { return mSoundProcessing.get(); }
    const platform::AudioStreamDescription& RecordFormat() const { return mRecordFormat; }

private:
    static void MyInputBufferHandler(void* userData, platform::AudioInputQueue* queue,
        platform::AudioQueueBuffer* buffer, double startTime, uint32_t numPackets);
    void handleBuffer(platform::AudioInputQueue* queue, platform::AudioQueueBuffer* buffer, uint32_t numPackets);

    std::atomic<bool> mTalkBufferReady{false};
    std::unique_ptr<SoundProcessing> mSoundProcessing;
    std::atomic<bool> mIgnoreInput{false};
    std::string mFileName;
    std::unique_ptr<platform::AudioInputQueue> mQueue;
    platform::AudioQueueBuffer* mBuffers[kNumberRecordBuffers] = {};
    int64_t mRecordPacket = 0;
    platform::AudioStreamDescription mRecordFormat;
    std::atomic<bool> mIsRunning{false};
};
