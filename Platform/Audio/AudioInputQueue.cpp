#include "Platform/Audio/AudioInputQueue.h"

#include "Platform/Audio/AudioCallFaults.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace platform {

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
    : m_format(format), m_callback(std::move(callback)), m_userData(userData)
{
    m_thread = std::thread([this] { workerLoop(); });
}

AudioInputQueue::~AudioInputQueue()
{
    stopNow();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_cv.notify_all();
    if (onWorkerThread()) {
        // Disposed from its own callback: the thread cannot join itself.
        platform::log("AudioInputQueue: disposed from its own callback");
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
    if (byteSize < m_format.bytesPerFrame)
        return AudioError::kParam;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[byteSize]());
    if (!data)
        return AudioError::kParam;
    auto slot = std::unique_ptr<Slot>(new Slot{AudioQueueBuffer{byteSize, data.get()}, std::move(data)});
    std::lock_guard lock(m_mutex);
    *outBuffer = &slot->buffer;
    m_slots.push_back(std::move(slot));
    return AudioError::kNone;
}

OSStatus AudioInputQueue::enqueueBuffer(AudioQueueBuffer* buffer)
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputEnqueueBuffer))
        return fault;
    std::lock_guard lock(m_mutex);
    bool ours = std::any_of(m_slots.begin(), m_slots.end(), [&](const auto& s) { return &s->buffer == buffer; });
    if (!buffer || !ours)
        return AudioError::kParam;
    bool held = std::find(m_enqueued.begin(), m_enqueued.end(), buffer) != m_enqueued.end() ||
        std::any_of(m_ready.begin(), m_ready.end(), [&](const Ready& r) { return r.buffer == buffer; });
    if (held)
        return AudioError::kBufferEnqueued;
    buffer->audioDataByteSize = 0;
    buffer->packetDescriptionCount = 0;
    m_enqueued.push_back(buffer);
    return AudioError::kNone;
}

OSStatus AudioInputQueue::start()
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputStart))
        return fault;
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return AudioError::kNone;
        m_running = true;
    }
    OSStatus status = AudioEngine::shared().beginCapture(this);
    if (status != AudioError::kNone) {
        std::lock_guard lock(m_mutex);
        m_running = false;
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
    {
        std::lock_guard lock(m_mutex);
        if (!m_running && !m_inCallback && m_ready.empty())
            return;
    }
    // No delivery can reach this queue once it has left the engine.
    AudioEngine::shared().endCapture(this);
    std::unique_lock lock(m_mutex);
    m_running = false;
    m_ready.clear();
    m_enqueued.clear();
    if (!onWorkerThread())
        m_cv.wait(lock, [this] { return !m_inCallback; });
    m_cv.notify_all();
}

OSStatus AudioInputQueue::getStreamDescription(AudioStreamDescription& outFormat) const
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::InputGetStreamDescription))
        return fault;
    outFormat = m_format;
    return AudioError::kNone;
}

OSStatus AudioInputQueue::getMaximumOutputPacketSize(uint32_t& outSize) const
{
    outSize = m_format.bytesPerPacket;
    return AudioError::kNone;
}

bool AudioInputQueue::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void AudioInputQueue::receiveSamples(const int16_t* samples, size_t frames, double time)
{
    bool delivered = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        const uint32_t frameBytes = m_format.bytesPerFrame;
        while (frames > 0 && !m_enqueued.empty()) {
            AudioQueueBuffer* head = m_enqueued.front();
            if (head->audioDataByteSize == 0)
                m_headStartTime = time;
            uint32_t usable = head->audioDataBytesCapacity / frameBytes * frameBytes;
            size_t room = (usable - head->audioDataByteSize) / frameBytes;
            size_t n = std::min(room, frames);
            std::memcpy(static_cast<uint8_t*>(head->audioData) + head->audioDataByteSize, samples, n * frameBytes);
            head->audioDataByteSize += uint32_t(n * frameBytes);
            samples += n;
            frames -= n;
            time += double(n) / m_format.sampleRate;
            if (head->audioDataByteSize == usable) {
                m_enqueued.pop_front();
                m_ready.push_back({head, m_headStartTime});
                delivered = true;
            }
        }
        // Whatever is left found no buffer enqueued: dropped.
    }
    if (delivered)
        m_cv.notify_all();
}

void AudioInputQueue::waitUntilIdle()
{
    if (onWorkerThread())
        return;
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_quit || (m_ready.empty() && !m_inCallback); });
}

void AudioInputQueue::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_quit || !m_ready.empty(); });
        if (m_quit)
            break;
        Ready ready = m_ready.front();
        m_ready.pop_front();
        m_inCallback = true;
        lock.unlock();
        uint32_t packets = ready.buffer->audioDataByteSize / m_format.bytesPerPacket;
        m_callback(m_userData, this, ready.buffer, ready.startTime, packets);
        lock.lock();
        m_inCallback = false;
        m_cv.notify_all();
    }
    m_inCallback = false;
    m_cv.notify_all();
}

} // namespace platform
