#include "Platform/Audio/AudioCaptureHub.h"

#include "Platform/Audio/AudioInputQueue.h"

#include <algorithm>
#include <functional>

namespace platform {

void AudioCaptureHub::add(AudioInputQueue* queue)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_queues.begin(), m_queues.end(), queue) == m_queues.end())
        m_queues.push_back(queue);
}

void AudioCaptureHub::remove(AudioInputQueue* queue)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_queues, queue);
}

bool AudioCaptureHub::empty() const
{
    std::lock_guard lock(m_mutex);
    return m_queues.empty();
}

void AudioCaptureHub::deliver(const int16_t* samples, size_t frames, double time)
{
    std::lock_guard lock(m_mutex);
    for (AudioInputQueue* queue : m_queues)
        queue->receiveSamples(samples, frames, time);
}

void AudioCaptureHub::waitUntilDelivered()
{
    std::vector<std::function<void()>> waiters;
    {
        // A registered queue is alive: it leaves the hub before it goes away.
        std::lock_guard lock(m_mutex);
        for (AudioInputQueue* queue : m_queues)
            waiters.push_back(queue->idleWaiter());
    }
    // Without the hub's lock: a callback may stop or dispose its own queue meanwhile.
    for (auto& wait : waiters)
        wait();
}

} // namespace platform
