#include "Platform/Audio/AudioOutputQueue.h"

#include "Platform/Audio/AudioCallFaults.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cstring>

namespace platform {

OSStatus AudioOutputQueue::newOutput(const AudioStreamDescription& format, Callback callback, void* userData,
    std::unique_ptr<AudioOutputQueue>& outQueue)
{
    outQueue.reset();
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputNew))
        return fault;
    if (!callback)
        return AudioError::kParam;
    if (!(format == AudioStreamDescription::deviceFormat()))
        return AudioError::kUnsupportedFormat;
    outQueue.reset(new AudioOutputQueue(format, std::move(callback), userData));
    AudioEngine::shared().attachOutput(outQueue.get());
    return AudioError::kNone;
}

AudioOutputQueue::AudioOutputQueue(const AudioStreamDescription& format, Callback callback, void* userData)
    : m_format(format)
    , m_callback(std::move(callback))
    , m_userData(userData)
{
}

AudioOutputQueue::~AudioOutputQueue()
{
    // Once removed, the device never renders this queue again.
    AudioEngine::shared().detachOutput(this);
    m_alive.reset();
}

bool AudioOutputQueue::owns(const AudioQueueBuffer* buffer) const
{
    return buffer && std::any_of(m_slots.begin(), m_slots.end(), [&](const auto& s) { return &s->buffer == buffer; });
}

OSStatus AudioOutputQueue::allocateBuffer(uint32_t byteSize, AudioQueueBuffer** outBuffer)
{
    return allocateBufferWithPacketDescriptions(byteSize, 0, outBuffer);
}

OSStatus AudioOutputQueue::allocateBufferWithPacketDescriptions(uint32_t byteSize, uint32_t numDescriptions,
    AudioQueueBuffer** outBuffer)
{
    if (!outBuffer)
        return AudioError::kParam;
    *outBuffer = nullptr;
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputAllocateBuffer))
        return fault;
    if (byteSize == 0)
        return AudioError::kParam;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[byteSize]());
    if (!data)
        return AudioError::kParam;
    auto slot = std::unique_ptr<Slot>(new Slot{AudioQueueBuffer{byteSize, data.get()}, std::move(data)});
    slot->buffer.packetDescriptionCapacity = numDescriptions;
    std::lock_guard lock(m_mutex);
    *outBuffer = &slot->buffer;
    m_slots.push_back(std::move(slot));
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::enqueueBuffer(AudioQueueBuffer* buffer)
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputEnqueueBuffer))
        return fault;
    std::lock_guard lock(m_mutex);
    if (!owns(buffer) || buffer->audioDataByteSize == 0 || buffer->audioDataByteSize > buffer->audioDataBytesCapacity)
        return AudioError::kParam;
    if (std::any_of(m_enqueued.begin(), m_enqueued.end(), [&](const Enqueued& e) { return e.buffer == buffer; }))
        return AudioError::kBufferEnqueued;
    // What plays is fixed now, whatever happens to the buffer's fields until it comes back.
    m_enqueued.push_back({buffer, buffer->audioDataByteSize / 2 * 2});
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::start()
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputStart))
        return fault;
    std::lock_guard lock(m_mutex);
    switch (m_state) {
    case State::Starting:
    case State::Running:
        return AudioError::kNone;
    case State::Paused:
        m_state = m_runReported ? State::Running : State::Starting;
        return AudioError::kNone;
    case State::Stopped:
        break;
    }
    m_headOffset = 0;
    m_runReported = false;
    if (m_enqueued.empty()) {
        // Nothing to play: the queue has already finished.
        m_stopAfterPlayout = false;
        postRunning(false, 0);
        return AudioError::kNone;
    }
    m_state = State::Starting;
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::stop(bool immediate)
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputStop))
        return fault;
    std::lock_guard lock(m_mutex);
    if (!immediate) {
        bool silent = m_state == State::Paused || (m_state == State::Running && !m_heardInLastPull);
        if (m_enqueued.empty() && silent) {
            // Nothing left to hear: stopped already.
            m_state = State::Stopped;
            m_stopAfterPlayout = false;
            m_runReported = false;
            postRunning(false, 0);
        } else {
            m_stopAfterPlayout = true;
        }
        return AudioError::kNone;
    }
    bool active = m_state != State::Stopped;
    m_state = State::Stopped;
    m_enqueued.clear();
    m_headOffset = 0;
    m_stopAfterPlayout = false;
    m_runReported = false;
    ++m_epoch;
    if (active)
        postRunning(false, 0);
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::pause()
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputPause))
        return fault;
    std::lock_guard lock(m_mutex);
    if (m_state == State::Starting || m_state == State::Running)
        m_state = State::Paused;
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::setVolume(float volume)
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputSetVolume))
        return fault;
    if (volume != volume) // NaN
        return AudioError::kParam;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::addPropertyListener(Property property, PropertyListener listener, void* userData)
{
    if (OSStatus fault = AudioCallFaults::check(AudioCallFaults::Call::OutputAddPropertyListener))
        return fault;
    if (property != Property::IsRunning || !listener)
        return AudioError::kParam;
    m_listeners.push_back({std::move(listener), userData});
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::removePropertyListener(Property property, void* userData)
{
    if (property != Property::IsRunning)
        return AudioError::kParam;
    std::erase_if(m_listeners, [&](const Listener& l) { return l.userData == userData; });
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::getIsRunning(uint32_t& outRunning) const
{
    outRunning = m_reportedRunning.load();
    return AudioError::kNone;
}

OSStatus AudioOutputQueue::getStreamDescription(AudioStreamDescription& outFormat) const
{
    outFormat = m_format;
    return AudioError::kNone;
}

void AudioOutputQueue::postRunning(bool running, double time)
{
    RunLoop::main().post([this, alive = std::weak_ptr<int>(m_alive), running, time] {
        if (alive.expired())
            return;
        m_reportedRunning = running ? 1 : 0;
        if (running)
            m_reportedStartTime = time;
        auto listeners = m_listeners;
        for (auto& l : listeners) {
            l.fn(l.userData, this, Property::IsRunning);
            if (alive.expired())
                return;
        }
    });
}

void AudioOutputQueue::postBufferDone(AudioQueueBuffer* buffer, uint64_t epoch)
{
    RunLoop::main().post([this, alive = std::weak_ptr<int>(m_alive), buffer, epoch] {
        if (alive.expired())
            return;
        {
            std::lock_guard lock(m_mutex);
            if (epoch != m_epoch)
                return; // dropped by an immediate stop
        }
        m_callback(m_userData, this, buffer);
    });
}

void AudioOutputQueue::render(int32_t* mix, size_t frames, double time)
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Stopped || m_state == State::Paused)
        return;
    if (m_enqueued.empty() && m_stopAfterPlayout) {
        // The last sample was heard before this pull began.
        m_state = State::Stopped;
        m_stopAfterPlayout = false;
        m_runReported = false;
        postRunning(false, time);
        return;
    }
    if (m_state == State::Starting) {
        m_state = State::Running;
        m_runReported = true;
        postRunning(true, time);
    }
    const float volume = m_volume.load();
    size_t done = 0;
    m_heardInLastPull = !m_enqueued.empty();
    while (done < frames && !m_enqueued.empty()) {
        AudioQueueBuffer* head = m_enqueued.front().buffer;
        const uint32_t usable = m_enqueued.front().bytes;
        const auto* samples = reinterpret_cast<const int16_t*>(
            static_cast<const uint8_t*>(head->audioData) + m_headOffset);
        size_t n = std::min<size_t>(frames - done, (usable - m_headOffset) / 2);
        if (volume >= 1.0f) {
            for (size_t i = 0; i < n; ++i)
                mix[done + i] += samples[i];
        } else {
            for (size_t i = 0; i < n; ++i)
                mix[done + i] += int32_t(samples[i] * volume);
        }
        done += n;
        m_headOffset += uint32_t(n * 2);
        if (m_headOffset >= usable) {
            m_enqueued.pop_front();
            m_headOffset = 0;
            postBufferDone(head, m_epoch);
        }
    }
}

} // namespace platform
