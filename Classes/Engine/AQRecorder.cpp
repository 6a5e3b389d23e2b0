/*
 * Captures the microphone into three input buffers and hands each filled one to the
 * SoundProcessing it owns, under the processor's lock. StartRecord clears the processor, builds
 * the queue, enqueues every buffer and starts it; handleBuffer re-enqueues each buffer only while
 * mIsRunning holds, and StopRecord clears that flag before stopping. Once the processor reports
 * the speech ended, buffers are no longer added; the first such buffer flushes the processor and
 * raises mTalkBufferReady, which is polled from outside.
 */
#include "Classes/Engine/AQRecorder.h"

#include "Classes/Engine/CAX4CCString.h"
#include "Classes/Engine/CAXException.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Audio/AudioInputQueue.h"
#include "Platform/Audio/AudioQueueBuffer.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// 15 × 11025 = 165375 samples of output room, handed to the processor at construction.
constexpr uint32_t kOutputCapacity = 15 * AQRecorder::kSampleRate; // 15 s of processed voice
constexpr uint32_t kShifterChunk = 2048;
constexpr float kBufferSeconds = 0.1f;

void reportError(const CAXException& e)
{
    platform::log("Error: %s (%s)\n", e.operation(), CAX4CCString(e.status()).get());
}

} // namespace

AQRecorder::AQRecorder()
    : mSoundProcessing(std::make_unique<SoundProcessing>(kOutputCapacity, kShifterChunk))
{
    // SetupAudioFormat ignores its argument: the record format is always the voice format.
    SetupAudioFormat(platform::AudioStreamDescription::kLinearPCM);
}

AQRecorder::~AQRecorder()
{
    // Disposing waits for a callback in progress, so the processor outlives every use of it.
    mQueue.reset();
}

platform::AudioStreamDescription AQRecorder::GetRecordingAudioFormat()
{
    platform::AudioStreamDescription format;
    format.sampleRate = kSampleRate;
    format.formatID = platform::AudioStreamDescription::kLinearPCM;
    format.formatFlags = platform::AudioStreamDescription::kFlagSignedInteger
        | platform::AudioStreamDescription::kFlagPacked;
    // 2 bytes per frame, one frame per packet and one channel: each packet is one 16-bit sample.
    format.bytesPerPacket = 2;
    format.framesPerPacket = 1;
    format.bytesPerFrame = 2;
    format.channelsPerFrame = 1;
    format.bitsPerChannel = 16;
    format.reserved = 0;
    return format;
}

void AQRecorder::SetupAudioFormat(uint32_t) { mRecordFormat = GetRecordingAudioFormat(); }

int AQRecorder::ComputeRecordBufferSize(const platform::AudioStreamDescription& format, float seconds)
{
    // Example: 0.1 s at 11025 Hz is ceil(1102.5) = 1103 frames; with 2 bytes per frame the buffer
    // is 2206 bytes.
    int frames = int(std::ceil(double(seconds) * format.sampleRate));
    if (format.bytesPerFrame > 0)
        return frames * int(format.bytesPerFrame);
    try {
        uint32_t maxPacketSize = 0;
        // For formats without a fixed frame size the queue must exist to report its largest
        // packet; otherwise the size is unknown and 0 is returned.
        if (!mQueue)
            throw CAXException("couldn't get queue's maximum output packet size", platform::AudioError::kParam);
        XThrowIfError(mQueue->getMaximumOutputPacketSize(maxPacketSize),
            "couldn't get queue's maximum output packet size");
        int packets = format.framesPerPacket > 0 ? frames / int(format.framesPerPacket) : frames;
        // At least one packet is sized, so a very short duration still gives a usable buffer.
        return std::max(1, packets) * int(maxPacketSize);
    } catch (const CAXException& e) {
        reportError(e);
        return 0;
    }
}

void AQRecorder::StartRecord(const std::string& fileName)
{
    try {
        // The processor is cleared and the ready flag dropped before a new queue exists, so no
        // callback can see the old utterance.
        mSoundProcessing->ClearBuffer();
        mTalkBufferReady = false;
        mFileName = fileName;

        XThrowIfError(platform::AudioInputQueue::newInput(mRecordFormat, &AQRecorder::MyInputBufferHandler, this,
                          mQueue),
            "AudioQueueNewInput failed");
        mRecordPacket = 0;
        // The format is read back from the queue, so the buffer size below follows what the queue
        // really uses.
        XThrowIfError(mQueue->getStreamDescription(mRecordFormat), "couldn't get queue's format");

        int bufferBytes = ComputeRecordBufferSize(mRecordFormat, kBufferSeconds);
        for (platform::AudioQueueBuffer*& buffer : mBuffers) {
            XThrowIfError(mQueue->allocateBuffer(uint32_t(bufferBytes), &buffer), "AudioQueueAllocateBuffer failed");
            XThrowIfError(mQueue->enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
        }
        // Running before the start: the first buffer may arrive before start() returns.
        mIsRunning = true;
        XThrowIfError(mQueue->start(), "AudioQueueStart failed");
        return;
    } catch (const CAXException& e) {
        reportError(e);
    } catch (...) {
        platform::log("An unknown error occurred\n");
    }
    // A start that failed leaves capture stopped, so the caller can try again, and no half-made queue.
    mIsRunning = false;
    mQueue.reset();
    std::fill(std::begin(mBuffers), std::end(mBuffers), nullptr);
}

void AQRecorder::StopRecord()
{
    // Cleared before the stop so buffers handed back during it are not enqueued again.
    mIsRunning = false;
    if (mQueue) {
        try {
            XThrowIfError(mQueue->stop(true), "AudioQueueStop failed");
        } catch (const CAXException& e) {
            reportError(e);
        }
    }
    // A no-op for linear PCM capture.
    CopyEncoderCookieToFile();
    mFileName.clear();
    // The queue is destroyed only after the stop, and the buffer pointers are forgotten with it.
    mQueue.reset();
    std::fill(std::begin(mBuffers), std::end(mBuffers), nullptr);
}

void AQRecorder::CopyEncoderCookieToFile()
{
    // Capture is linear PCM and never written to a file: there is no cookie to copy.
}

void AQRecorder::MyInputBufferHandler(void* userData, platform::AudioInputQueue* queue,
    platform::AudioQueueBuffer* buffer, double, uint32_t numPackets)
{
    static_cast<AQRecorder*>(userData)->handleBuffer(queue, buffer, numPackets);
}

void AQRecorder::handleBuffer(platform::AudioInputQueue* queue, platform::AudioQueueBuffer* buffer, uint32_t numPackets)
{
    // Frames are bounded both by the packet count and by the bytes the buffer really holds, so the
    // processor never reads past the data.
    uint32_t frames = std::min(numPackets, buffer->audioDataByteSize / uint32_t(sizeof(int16_t)));
    if (frames > 0) {
        SoundProcessing& processor = *mSoundProcessing;
        // The processor's own lock keeps this thread from racing its other users.
        std::lock_guard guard(processor.GetLock());
        if (processor.IsSpeechEnded()) {
            if (!mTalkBufferReady) {
                // The reply is ready only once the shifter's tail is in the output. A drop asked for
                // meanwhile clears the utterance during the flush, and then there is nothing to play.
                processor.FlushProcessingBuffer();
                if (processor.IsSpeechEnded())
                    mTalkBufferReady = true;
            }
        } else if (!mIgnoreInput) {
            // Ignored input is discarded, but the buffer is still re-enqueued below so capture
            // keeps running.
            processor.Add16BitData(static_cast<const int16_t*>(buffer->audioData), frames);
        }
    }
    // Re-enqueued only while running; a failure is logged and that buffer drops out of the cycle.
    if (mIsRunning) {
        try {
            XThrowIfError(queue->enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
        } catch (const CAXException& e) {
            reportError(e);
        }
    }
}
