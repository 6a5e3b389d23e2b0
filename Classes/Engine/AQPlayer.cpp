/*
 * Plays sound through an output queue with three buffers, filled from whichever source the last
 * CreateQueueFor call chose: a file read packet by packet, the recording's buffer or the voice
 * processor's buffer. Each Create call first disposes the previous queue. SetupNewQueue then
 * builds the queue, its buffers and the running-state listener, and StartQueue fills every buffer
 * and starts it. Each buffer the queue hands back through AQBufferCallback is refilled from
 * mCurrentPacket until the source yields nothing, which stops the queue but lets what is queued
 * play out. mBufferHeld and mBufferPacket let StopQueue rewind mCurrentPacket to the first packet
 * not heard, so a resume continues from there.
 */
#include "Classes/Engine/AQPlayer.h"

#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/CAX4CCString.h"
#include "Classes/Engine/CAXException.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AudioError = platform::AudioError;
using platform::AudioOutputQueue;
using platform::AudioQueueBuffer;
using platform::AudioStreamDescription;
using platform::OSStatus;

namespace {

constexpr uint32_t kMemorySourcePackets = AQRecorder::kSampleRate; // one second per buffer
// File buffers are sized for 0.1 s of audio, then clamped by CalculateBytesForTime to between 16
// and 64 KiB.
constexpr double kFileBufferSeconds = 0.1;

void printError(const CAXException& e)
{
    platform::log("Error: %s (%s)\n", e.operation(), CAX4CCString(e.status()).get());
}

} // namespace

AQPlayer::AQPlayer() = default;

AQPlayer::~AQPlayer() { DisposeQueue(true); }

// ---- Set-up

void AQPlayer::CreateQueueForSoundProcessingBuffer(SoundProcessing* source, const AudioStreamDescription& format)
{
    // Both source pointers are cleared and any file is closed, so only the source set next is read
    // by fillBuffer.
    CleanUpPrevQueue();
    mSoundProcessingSource = source;
    mDataFormat = format;
    try {
        SetupNewQueue();
    } catch (const CAXException& e) {
        printError(e);
        // The queue and buffers are gone but the source stays set; with mIsInitialized false,
        // StartQueue answers kParam.
        DisposeQueue(false);
    }
}

void AQPlayer::CreateQueueForAnimRecordingBuffer(AnimRecording* source, const AudioStreamDescription& format)
{
    CleanUpPrevQueue();
    mRecordingSource = source;
    mDataFormat = format;
    try {
        SetupNewQueue();
    } catch (const CAXException& e) {
        printError(e);
        DisposeQueue(false);
    }
}

void AQPlayer::CreateQueueForFile(const std::string& path)
{
    CleanUpPrevQueue();
    if (path.empty()) {
        platform::log("can't parse file path\n");
        return;
    }
    try {
        // openForReading fills mAudioFile, which the rest of this block and SetupNewQueue read
        // from.
        XThrowIfError(platform::AudioFile::openForReading(path, mAudioFile), "can't open file");
        XThrowIfError(mAudioFile->getDataFormat(mDataFormat), "couldn't get file's data format");
        // Every packet is handed to the recorder as one voice sample, so only the voice format can play.
        if (!(mDataFormat == AudioStreamDescription::deviceFormat()))
            throw CAXException("file is not in the voice format", AudioError::kUnsupportedFormat);
        // Set before SetupNewQueue, whose buffer sizing takes the file branch only when a path is
        // present.
        mFilePath = path;
        SetupNewQueue();
    } catch (const CAXException& e) {
        printError(e);
        // Closing the file and clearing the path means a failed open leaves no source at all.
        DisposeQueue(true);
    }
}

void AQPlayer::SetupNewQueue()
{
    // A new queue starts out neither running, paused nor started, whatever the previous one was
    // doing.
    mIsRunning = 0;
    mLooping = false;
    mPaused = false;
    mQueueWasStarted = false;
    // The player is the callback's user data; the queue calls AQBufferCallback with each buffer it
    // has finished playing.
    XThrowIfError(AudioOutputQueue::newOutput(mDataFormat, &AQPlayer::AQBufferCallback, this, mQueue),
        "AudioQueueNew failed");

    uint32_t bufferByteSize = 0;
    if (mFilePath) {
        uint32_t maxPacketSize = 0;
        XThrowIfError(mAudioFile->getMaximumPacketSize(maxPacketSize), "couldn't get file's max packet size");
        // Example for a voice-format file (2-byte packets, 1 frame each, 11025 Hz): 2 × 1102.5 =
        // 2205 bytes, raised to the 16384-byte minimum, giving 8192 packets per buffer.
        CalculateBytesForTime(mDataFormat, maxPacketSize, kFileBufferSeconds, &bufferByteSize, &mPacketsPerBuffer);
        // Linear PCM files carry neither a magic cookie nor a channel layout.
    } else {
        mPacketsPerBuffer = kMemorySourcePackets;
        bufferByteSize = kMemorySourcePackets * 2;
    }

    // This listener is the only place mIsRunning is set from the queue's real state and where the
    // start and stop notifications come from.
    XThrowIfError(mQueue->addPropertyListener(AudioOutputQueue::Property::IsRunning, &AQPlayer::isRunningProc, this),
        "adding property listener");

    // Formats with variable packet or frame counts need packet descriptions in each buffer; the
    // 2-byte, 1-frame voice format gets plain buffers.
    bool variablePackets = mDataFormat.bytesPerPacket == 0 || mDataFormat.framesPerPacket == 0;
    for (int i = 0; i < kNumberBuffers; ++i) {
        OSStatus status = variablePackets
            ? mQueue->allocateBufferWithPacketDescriptions(bufferByteSize, mPacketsPerBuffer, &mBuffers[size_t(i)])
            : mQueue->allocateBuffer(bufferByteSize, &mBuffers[size_t(i)]);
        XThrowIfError(status, "AudioQueueAllocateBuffer failed");
        mBufferHeld[size_t(i)] = false;
    }

    XThrowIfError(mQueue->setVolume(1.0f), "set queue volume");
    // Set only after every step succeeded; a throw earlier leaves it false, as the caller's
    // DisposeQueue left it.
    mIsInitialized = true;
}

void AQPlayer::CalculateBytesForTime(const AudioStreamDescription& format, uint32_t maxPacketSize, double seconds,
    uint32_t* outBufferSize, uint32_t* outNumPackets)
{
    constexpr uint32_t kMaxBufferSize = 0x10000; // 64 KiB
    constexpr uint32_t kMinBufferSize = 0x4000; // 16 KiB
    // A reported maximum packet size of 0 is taken as 1, so the division at the end never divides
    // by zero.
    const uint32_t packetSize = std::max<uint32_t>(maxPacketSize, 1);

    // Bytes are the packet size times packets per second times the duration; with a variable frame
    // count per packet, at least 64 KiB is taken.
    double bytes;
    if (format.framesPerPacket > 0)
        bytes = std::trunc(double(packetSize) * (format.sampleRate / format.framesPerPacket * seconds));
    else
        bytes = double(std::max(kMaxBufferSize, packetSize));

    uint32_t size;
    // Example: a 44100 Hz stereo 16-bit file has 4-byte packets, so 4 × 44100 × 0.1 = 17640 bytes,
    // inside the limits, giving 4410 packets. A size above 64 KiB is cut to 64 KiB unless a single
    // packet is that large.
    if (bytes > kMaxBufferSize && packetSize < bytes)
        size = kMaxBufferSize;
    else if (bytes < kMinBufferSize)
        size = kMinBufferSize;
    else
        size = uint32_t(std::min<double>(bytes, std::numeric_limits<uint32_t>::max()));
    *outBufferSize = size;
    *outNumPackets = size / packetSize;
}

// ---- Buffers

int AQPlayer::bufferIndex(const AudioQueueBuffer* buffer) const
{
    // Linear search over the three buffers; -1 means the buffer is not one of this player's.
    for (int i = 0; i < kNumberBuffers; ++i) {
        if (mBuffers[size_t(i)] == buffer)
            return i;
    }
    return -1;
}

void AQPlayer::AQBufferCallback(void* userData, AudioOutputQueue*, AudioQueueBuffer* buffer)
{
    // Static trampoline: the user data is the player registered in SetupNewQueue.
    static_cast<AQPlayer*>(userData)->bufferReturned(buffer);
}

void AQPlayer::bufferReturned(AudioQueueBuffer* buffer)
{
    int index = bufferIndex(buffer);
    if (index < 0)
        return;
    // Marked as given back before the refill, so a buffer that is not enqueued again stays not
    // held and a resume refills it.
    mBufferHeld[size_t(index)] = false;
    fillBuffer(buffer);
}

void AQPlayer::fillBuffer(AudioQueueBuffer* buffer)
{
    int index = bufferIndex(buffer);
    // Once the source is exhausted, returned buffers are left empty so the queue drains and stops.
    if (mIsDone || !mQueue || index < 0)
        return;

    auto* samples = static_cast<int16_t*>(buffer->audioData);
    // Capacity in 16-bit samples: the smaller of the packets per buffer and what the buffer's
    // bytes can hold; for a memory source both are 11025.
    const uint32_t capacityPackets = std::min(mPacketsPerBuffer, buffer->audioDataBytesCapacity / 2);
    uint32_t packets = 0;
    uint32_t bytes = 0;
    if (mFilePath && mAudioFile) {
        // These go in as the most to read and are afterwards used as the amounts read.
        packets = mPacketsPerBuffer;
        bytes = buffer->audioDataBytesCapacity;
        OSStatus status = mAudioFile->readPackets(mCurrentPacket, packets, buffer->audioData, bytes);
        // A read error is treated like the end of the file.
        if (status != 0) {
            platform::log("AudioFileReadPackets failed: %d", int(status));
            packets = 0;
            bytes = 0;
        }
    } else if (mRecordingSource) {
        // The recording's reader takes a 32-bit start, so the position is capped; a negative count
        // from either memory source counts as nothing read.
        int32_t start = int32_t(std::min<int64_t>(mCurrentPacket, std::numeric_limits<int32_t>::max()));
        packets = uint32_t(
            std::max(0, mRecordingSource->readAudioFromBuffer(samples, start, int32_t(capacityPackets))));
        bytes = packets * 2;
    } else if (mSoundProcessingSource) {
        uint32_t start = uint32_t(std::min<int64_t>(mCurrentPacket, std::numeric_limits<uint32_t>::max()));
        packets = uint32_t(
            std::max(0, mSoundProcessingSource->ReadFromBuffer(samples, start, int32_t(capacityPackets))));
        bytes = packets * 2;
    }

    // Nothing read from any source ends playback in the else branch.
    if (packets > 0 && bytes > 0) {
        buffer->audioDataByteSize = bytes;
        // Packet descriptions are counted only for buffers allocated with room for them.
        buffer->packetDescriptionCount = buffer->packetDescriptionCapacity ? packets : 0;
        OSStatus status = mQueue->enqueueBuffer(buffer);
        if (status != 0) {
            platform::log("AQPlayer: enqueueing a buffer failed: %d\n", int(status));
            // On failure the buffer stays not held and mCurrentPacket does not advance, so the
            // same packets are read again on the next fill.
            return;
        }
        // Only what really goes to the speaker is recorded.
        AnimRecording::sharedRecording().addAudio(samples, int32_t(std::min(packets, bytes / 2)));
        // The buffer's start packet is kept before the position advances; with memory sources the
        // three buffers start at 0, 11025 and 22050.
        mBufferHeld[size_t(index)] = true;
        mBufferPacket[size_t(index)] = mCurrentPacket;
        mCurrentPacket += packets;
    } else {
        // The source is exhausted: what is enqueued plays out, then the queue reports it stopped.
        mIsDone = true;
        // A stop that does not drop queued buffers: they play out, then the listener reports the
        // queue as not running.
        mQueue->stop(false);
    }
}

void AQPlayer::releaseBuffers()
{
    // Only the pointers are forgotten; nothing is freed here.
    mBuffers.fill(nullptr);
    mBufferHeld.fill(false);
}

// ---- Control

OSStatus AQPlayer::StartQueue(bool resume)
{
    // A queue that failed to build, or was disposed, cannot be started.
    if (!mIsInitialized || !mQueue)
        return AudioError::kParam;

    bool holdsBuffers = std::any_of(mBufferHeld.begin(), mBufferHeld.end(), [](bool held) { return held; });
    OSStatus status;
    if (resume && mPaused) {
        // The queue still holds what it was playing: it continues at the paused sample.
        mPaused = false;
        // A paused queue still holds its buffers, so nothing is refilled.
        status = mQueue->start();
    } else if (resume && holdsBuffers) {
        // Still playing: only the buffers it gave back are filled again.
        mIsDone = false;
        // mIsDone is cleared first, otherwise fillBuffer would refuse every buffer after an
        // exhausted source.
        for (int i = 0; i < kNumberBuffers; ++i) {
            if (!mBufferHeld[size_t(i)])
                fillBuffer(mBuffers[size_t(i)]);
        }
        status = mQueue->start();
    } else {
        // The old queue's volume is read before disposal and applied to the new one, so a restart
        // keeps the volume.
        if (mQueueWasStarted) {
            // A fresh queue for every new run: a report of the previous run still on its way must not
            // be taken for this run's.
            float volume = mQueue->volume();
            DisposeQueue(false);
            try {
                SetupNewQueue();
                XThrowIfError(mQueue->setVolume(volume), "set queue volume");
            } catch (const CAXException& e) {
                printError(e);
                DisposeQueue(true);
                // A zero status in the exception is turned into kParam, so the caller never sees
                // success for a failed rebuild.
                return e.status() ? e.status() : AudioError::kParam;
            }
        }
        mIsDone = false;
        // A resume with nothing paused or held, as after StopQueue, keeps the rewound
        // mCurrentPacket.
        if (!resume)
            mCurrentPacket = 0;
        // Done before the fills below, each of which hands its samples to the shared recording.
        AnimRecording::sharedRecording().clearAudioBufferFromRecordingTime(false);
        for (int i = 0; i < kNumberBuffers; ++i)
            fillBuffer(mBuffers[size_t(i)]);
        // Set before start() so WasQueueStarted answers true until the listener reports.
        mStartPending = true;
        mQueueWasStarted = true;
        status = mQueue->start();
    }
    // Any failed start in the three branches disposes the queue and closes the file.
    if (status != 0) {
        // Nothing will ever report on a queue that did not start: end the wait for it.
        mStartPending = false;
        DisposeQueue(true);
    }
    return status;
}

OSStatus AQPlayer::StopQueue()
{
    if (!mQueue)
        return AudioError::kParam;
    // An immediate stop: the queue drops the buffers it holds rather than playing them out.
    OSStatus status = mQueue->stop(true);
    if (status == 0) {
        // The queue dropped what it held: a resume plays on from the first packet not heard.
        int64_t resumeAt = mCurrentPacket;
        for (int i = 0; i < kNumberBuffers; ++i) {
            if (mBufferHeld[size_t(i)])
                resumeAt = std::min(resumeAt, mBufferPacket[size_t(i)]);
        }
        mCurrentPacket = resumeAt;
        mBufferHeld.fill(false);
        mPaused = false;
    } else if (status != AudioError::kParam) {
        platform::log("ERROR STOPPING QUEUE! %d\n", int(status));
    }
    return status;
}

OSStatus AQPlayer::PauseQueue()
{
    if (!mQueue)
        return AudioError::kParam;
    OSStatus status = mQueue->pause();
    // mPaused is set only when the pause worked, so StartQueue's resume branch matches the queue's
    // real state.
    if (status == 0)
        mPaused = true;
    return status;
}

void AQPlayer::DisposeQueue(bool closeFile)
{
    // The running flag is cleared here rather than left to the listener, as the queue is destroyed
    // next.
    mIsRunning = 0;
    mQueue.reset();
    releaseBuffers();
    // With closeFile false the file and path stay, so SetupNewQueue can size buffers from the same
    // file again, as StartQueue's rebuild needs.
    if (closeFile) {
        if (mAudioFile) {
            mAudioFile->close();
            mAudioFile.reset();
        }
        mFilePath.reset();
    }
    mIsInitialized = false;
    // No start can be reported for a queue that no longer exists.
    mStartPending = false;
    mPaused = false;
}

void AQPlayer::CleanUpPrevQueue()
{
    mSoundProcessingSource = nullptr;
    mRecordingSource = nullptr;
    DisposeQueue(true);
}

OSStatus AQPlayer::SetQueueVolume(float volume)
{
    // Without a queue there is nothing to set; kParam is returned.
    if (!mQueue)
        return AudioError::kParam;
    return mQueue->setVolume(volume);
}

void AQPlayer::isRunningProc(void* userData, AudioOutputQueue* queue, AudioOutputQueue::Property)
{
    auto* player = static_cast<AQPlayer*>(userData);
    uint32_t running = 0;
    // The running flag and the pending-start flag are updated even when the query fails; only the
    // notifications are skipped.
    OSStatus status = queue->getIsRunning(running);
    player->mIsRunning = running;
    player->mStartPending = false;
    if (status != 0)
        return;
    // Observers may dispose this player's queue: nothing of it is touched after posting.
    if (running)
        platform::NotificationCenter::defaultCenter().post(kQueueStartedNotification, queue->startTime());
    else
        platform::NotificationCenter::defaultCenter().post(kQueueStoppedNotification);
}
