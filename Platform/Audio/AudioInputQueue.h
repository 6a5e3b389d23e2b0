#pragma once

#include "Platform/Audio/AudioQueueBuffer.h"
#include "Platform/Audio/AudioTypes.h"

#include <functional>
#include <memory>
#include <thread>

namespace platform {

// A capture queue: the capture device's samples are cut into buffers of exactly the enqueued buffers'
// size and handed, one full buffer at a time, to the callback on a thread of the queue's own. Samples
// that arrive while no buffer is enqueued are dropped, as a real device would. Every call answers a
// status (0 = ok); nothing throws.
//
// Create, start, stop and dispose from one thread (the main thread). The callback may re-enqueue its
// buffer and may stop the queue, but must never wait for the main thread: in virtual time the main
// thread waits for the callback to return.
class AudioInputQueue {
public:
    // (user data, queue, the full buffer, monotonic time of its first sample, its packet count)
    using Callback = std::function<void(void* userData, AudioInputQueue* queue, AudioQueueBuffer* buffer,
        double startTime, uint32_t numPackets)>;

    // Only the device format (AudioStreamDescription::deviceFormat()) is accepted; any other answers
    // AudioError::kUnsupportedFormat.
    static OSStatus newInput(const AudioStreamDescription& format, Callback callback, void* userData,
        std::unique_ptr<AudioInputQueue>& outQueue);

    // Disposes at once: stops (waiting for a callback in progress) and frees the buffers.
    ~AudioInputQueue();
    AudioInputQueue(const AudioInputQueue&) = delete;
    AudioInputQueue& operator=(const AudioInputQueue&) = delete;

    OSStatus allocateBuffer(uint32_t byteSize, AudioQueueBuffer** outBuffer);
    OSStatus enqueueBuffer(AudioQueueBuffer* buffer);
    // kNoDevice when there is no capture device.
    OSStatus start();
    // Stops at once; returns only after a callback in progress has returned (unless called from the
    // callback itself). Buffers not yet handed to the callback are dropped.
    OSStatus stop(bool immediate = true);

    OSStatus getStreamDescription(AudioStreamDescription& outFormat) const;
    OSStatus getMaximumOutputPacketSize(uint32_t& outSize) const;
    bool isRunning() const;

    // Used by the capture devices: samples of the device format, on the device's thread.
    void receiveSamples(const int16_t* samples, size_t frames, double time);
    // Blocks, when called, until every full buffer has been handed to the callback and the callback
    // returned. The waiter stays valid even if the queue is disposed meanwhile (from its callback).
    std::function<void()> idleWaiter() const;

private:
    AudioInputQueue(const AudioStreamDescription& format, Callback callback, void* userData);
    void stopNow();
    bool onWorkerThread() const;

    // Shared with the callback thread, so that a queue disposed from its own callback leaves the
    // thread something valid to finish with.
    struct State;
    static void workerLoop(std::shared_ptr<State> state, AudioInputQueue* queue);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace platform
