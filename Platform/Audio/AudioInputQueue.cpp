#include "Platform/Audio/AudioInputQueue.h"

#include "Platform/Audio/AudioCallFaults.h"
#include "Platform/Audio/AudioEngine.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

struct AudioInputQueue::State {
    struct Slot {
        AudioQueueBuffer buffer;
        std::unique_ptr<uint8_t[]> data;
    };
    struct Ready {
        AudioQueueBuffer* buffer;
        double startTime;
    };

    AudioStreamDescription format;
    Callback callback;
    void* userData;

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::unique_ptr<Slot>> slots;
    std::deque<AudioQueueBuffer*> enqueued; // the front one is being filled
    double headStartTime = 0;
    std::deque<Ready> ready;
    bool running = false;
    bool inCallback = false;
    bool quit = false;
    std::thread::id worker;

    bool owns(const AudioQueueBuffer* buffer) const
    {
        return buffer && std::any_of(slots.begin(), slots.end(), [&](const auto& s) { return &s->buffer == buffer; });
    }
};

OSStatus AudioInputQueue::newInput(const AudioStreamDescription& format, Callback callback, void* userData,
    std::unique_ptr<AudioInputQueue>& outQueue)
{
    outQueue.reset();
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputNew))
        return fault;
    if (!callback)
        return AudioError::kParam;
    if (!(format == AudioStreamDescription::deviceFormat()))
        return AudioError::kUnsupportedFormat;
    outQueue.reset(new AudioInputQueue(format, std::move(callback), userData));
    return AudioError::kNone;
}

AudioInputQueue::AudioInputQueue(const AudioStreamDescription& format, Callback callback, void* userData)
    : m_state(std::make_shared<State>())
{
    m_state->format = format;
    m_state->callback = std::move(callback);
    m_state->userData = userData;
    m_thread = std::thread(workerLoop, m_state, this);
}

AudioInputQueue::~AudioInputQueue()
{
    stopNow();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->quit = true;
    }
    m_state->cv.notify_all();
    if (onWorkerThread()) {
        // Disposed from its own callback: the thread cannot join itself; it ends on its own.
        m_thread.detach();
    } else if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool AudioInputQueue::onWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

OSStatus AudioInputQueue::allocateBuffer(uint32_t byteSize, AudioQueueBuffer** outBuffer)
{
    if (!outBuffer)
        return AudioError::kParam;
    *outBuffer = nullptr;
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputAllocateBuffer))
        return fault;
    if (byteSize < m_state->format.bytesPerFrame)
        return AudioError::kParam;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[byteSize]());
    if (!data)
        return AudioError::kParam;
    auto slot = std::unique_ptr<State::Slot>(new State::Slot{AudioQueueBuffer{byteSize, data.get()}, std::move(data)});
    std::lock_guard lock(m_state->mutex);
    *outBuffer = &slot->buffer;
    m_state->slots.push_back(std::move(slot));
    return AudioError::kNone;
}

OSStatus AudioInputQueue::enqueueBuffer(AudioQueueBuffer* buffer)
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputEnqueueBuffer))
        return fault;
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    if (!s.owns(buffer))
        return AudioError::kParam;
    bool held = std::find(s.enqueued.begin(), s.enqueued.end(), buffer) != s.enqueued.end()
        || std::any_of(s.ready.begin(), s.ready.end(), [&](const State::Ready& r) { return r.buffer == buffer; });
    if (held)
        return AudioError::kBufferEnqueued;
    buffer->audioDataByteSize = 0;
    buffer->packetDescriptionCount = 0;
    s.enqueued.push_back(buffer);
    return AudioError::kNone;
}

OSStatus AudioInputQueue::start()
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputStart))
        return fault;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->running)
            return AudioError::kNone;
        m_state->running = true;
    }
    OSStatus status = AudioEngine::shared().beginCapture(this);
    if (status != AudioError::kNone) {
        std::lock_guard lock(m_state->mutex);
        m_state->running = false;
    }
    return status;
}

OSStatus AudioInputQueue::stop(bool)
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputStop))
        return fault;
    stopNow();
    return AudioError::kNone;
}

void AudioInputQueue::stopNow()
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (!s.running && !s.inCallback && s.ready.empty())
            return;
    }
    // No delivery can reach this queue once it has left the engine.
    AudioEngine::shared().endCapture(this);
    std::unique_lock lock(s.mutex);
    s.running = false;
    s.ready.clear();
    s.enqueued.clear();
    if (!onWorkerThread())
        s.cv.wait(lock, [&s] { return !s.inCallback; });
    s.cv.notify_all();
}

OSStatus AudioInputQueue::getStreamDescription(AudioStreamDescription& outFormat) const
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputGetStreamDescription))
        return fault;
    outFormat = m_state->format;
    return AudioError::kNone;
}

OSStatus AudioInputQueue::getMaximumOutputPacketSize(uint32_t& outSize) const
{
    outSize = m_state->format.bytesPerPacket;
    return AudioError::kNone;
}

bool AudioInputQueue::isRunning() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

void AudioInputQueue::receiveSamples(const int16_t* samples, size_t frames, double time)
{
    State& s = *m_state;
    bool delivered = false;
    {
        std::lock_guard lock(s.mutex);
        if (!s.running)
            return;
        const uint32_t frameBytes = s.format.bytesPerFrame;
        while (frames > 0 && !s.enqueued.empty()) {
            AudioQueueBuffer* head = s.enqueued.front();
            if (head->audioDataByteSize == 0)
                s.headStartTime = time;
            uint32_t usable = head->audioDataBytesCapacity / frameBytes * frameBytes;
            size_t room = (usable - head->audioDataByteSize) / frameBytes;
            size_t n = std::min(room, frames);
            std::memcpy(static_cast<uint8_t*>(head->audioData) + head->audioDataByteSize, samples, n * frameBytes);
            head->audioDataByteSize += uint32_t(n * frameBytes);
            samples += n;
            frames -= n;
            time += double(n) / s.format.sampleRate;
            if (head->audioDataByteSize == usable) {
                s.enqueued.pop_front();
                s.ready.push_back({head, s.headStartTime});
                delivered = true;
            }
        }
        // Whatever is left found no buffer enqueued: dropped.
    }
    if (delivered)
        s.cv.notify_all();
}

std::function<void()> AudioInputQueue::idleWaiter() const
{
    return [state = m_state] {
        State& s = *state;
        std::unique_lock lock(s.mutex);
        if (std::this_thread::get_id() == s.worker)
            return;
        s.cv.wait(lock, [&s] { return s.quit || (s.ready.empty() && !s.inCallback); });
    };
}

void AudioInputQueue::workerLoop(std::shared_ptr<State> state, AudioInputQueue* queue)
{
    State& s = *state;
    std::unique_lock lock(s.mutex);
    s.worker = std::this_thread::get_id();
    for (;;) {
        s.cv.wait(lock, [&s] { return s.quit || !s.ready.empty(); });
        if (s.quit)
            break;
        State::Ready ready = s.ready.front();
        s.ready.pop_front();
        s.inCallback = true;
        lock.unlock();
        uint32_t packets = ready.buffer->audioDataByteSize / s.format.bytesPerPacket;
        s.callback(s.userData, queue, ready.buffer, ready.startTime, packets);
        lock.lock();
        s.inCallback = false;
        s.cv.notify_all();
    }
    s.inCallback = false;
    s.cv.notify_all();
}

} // namespace platform
