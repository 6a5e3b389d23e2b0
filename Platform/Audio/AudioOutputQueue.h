#pragma once

#include "Platform/Audio/AudioQueueBuffer.h"
#include "Platform/Audio/AudioTypes.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A playback queue: enqueued buffers play in order on the playback device, mixed with every other queue.
// Its buffer callbacks and property listeners run on the main run loop (RunLoop::main()), in every
// loop mode; create, use and dispose it on the main thread. Every call answers a status (0 = ok).
//
// "Is running" becomes 1 when the sound really starts (the device takes the first samples; the time of
// that moment is startTime()) and 0 when it really stopped: after the last enqueued sample of a
// play-out stop has been heard, or at once after an immediate stop, a start with nothing enqueued or a
// play-out stop with nothing left to hear.
// A paused queue keeps running; start() resumes it where it paused.
class AudioOutputQueue {
public:
    // (user data, queue, the buffer the device has finished with)
    using Callback = std::function<void(void* userData, AudioOutputQueue* queue, AudioQueueBuffer* buffer)>;
    enum class Property : uint32_t { IsRunning = fourCharCode("aqrn") };
    using PropertyListener = std::function<void(void* userData, AudioOutputQueue* queue, Property property)>;

    // Only the device format (AudioStreamDescription::deviceFormat()) is accepted; any other answers
    // AudioError::kUnsupportedFormat.
    static OSStatus newOutput(const AudioStreamDescription& format, Callback callback, void* userData,
        std::unique_ptr<AudioOutputQueue>& outQueue);

    // Disposes at once: the sound stops, pending callbacks and listeners are dropped.
    ~AudioOutputQueue();
    AudioOutputQueue(const AudioOutputQueue&) = delete;
    AudioOutputQueue& operator=(const AudioOutputQueue&) = delete;

    OSStatus allocateBuffer(uint32_t byteSize, AudioQueueBuffer** outBuffer);
    OSStatus allocateBufferWithPacketDescriptions(uint32_t byteSize, uint32_t numDescriptions,
        AudioQueueBuffer** outBuffer);
    // Plays the buffer's first audioDataByteSize bytes after those already enqueued.
    OSStatus enqueueBuffer(AudioQueueBuffer* buffer);

    OSStatus start();
    // Immediate: silence at once, enqueued buffers dropped. Otherwise the enqueued buffers play out
    // first (on a queue not started yet, the stop waits for the next start's buffers to play out).
    OSStatus stop(bool immediate);
    OSStatus pause();

    // 0 to 1 (clamped).
    OSStatus setVolume(float volume);
    float volume() const { return m_volume.load(); }

    OSStatus addPropertyListener(Property property, PropertyListener listener, void* userData);
    OSStatus removePropertyListener(Property property, void* userData);
    // The running state as last reported to the listeners.
    OSStatus getIsRunning(uint32_t& outRunning) const;
    // Monotonic time at which the current run's sound began.
    double startTime() const { return m_reportedStartTime; }

    OSStatus getStreamDescription(AudioStreamDescription& outFormat) const;

    // Used by the mixer on the device's thread: adds this queue's next `frames` frames to `mix`.
    void render(int32_t* mix, size_t frames, double time);

private:
    AudioOutputQueue(const AudioStreamDescription& format, Callback callback, void* userData);
    enum class State { Stopped, Starting, Running, Paused };
    void postRunning(bool running, double time);
    void postBufferDone(AudioQueueBuffer* buffer, uint64_t epoch);
    bool owns(const AudioQueueBuffer* buffer) const;

    struct Slot {
        AudioQueueBuffer buffer;
        std::unique_ptr<uint8_t[]> data;
    };
    struct Listener {
        PropertyListener fn;
        void* userData;
    };

    AudioStreamDescription m_format;
    Callback m_callback;
    void* m_userData;
    // Posted events hold a weak reference: once the queue is gone they do nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Slot>> m_slots;
    struct Enqueued {
        AudioQueueBuffer* buffer;
        uint32_t bytes; // whole samples
    };
    std::deque<Enqueued> m_enqueued;
    uint32_t m_headOffset = 0; // bytes of the front buffer already played
    State m_state = State::Stopped;
    bool m_runReported = false; // "running" was posted for the current run
    bool m_stopAfterPlayout = false;
    bool m_heardInLastPull = false; // the device's latest pull took sound from this queue
    uint64_t m_epoch = 0; // changes when enqueued buffers are dropped
    std::atomic<float> m_volume{1.0f};

    // Main thread only.
    std::vector<Listener> m_listeners;
    std::atomic<uint32_t> m_reportedRunning{0};
    double m_reportedStartTime = 0;
};

} // namespace platform
