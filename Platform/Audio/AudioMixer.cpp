#include "Platform/Audio/AudioMixer.h"

#include "Platform/Audio/AudioOutputQueue.h"

#include <algorithm>
#include <limits>

namespace platform {

void AudioMixer::add(AudioOutputQueue* queue)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_queues.begin(), m_queues.end(), queue) == m_queues.end())
        m_queues.push_back(queue);
}

void AudioMixer::remove(AudioOutputQueue* queue)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_queues, queue);
}

void AudioMixer::pauseAll()
{
    std::lock_guard lock(m_mutex);
    for (AudioOutputQueue* queue : m_queues)
        queue->pause();
}

void AudioMixer::pull(int16_t* out, size_t frames, double time)
{
    std::lock_guard lock(m_mutex);
    m_accumulator.assign(frames, 0);
    for (AudioOutputQueue* queue : m_queues)
        queue->render(m_accumulator.data(), frames, time);
    for (size_t i = 0; i < frames; ++i)
        out[i] = int16_t(std::clamp<int32_t>(m_accumulator[i], std::numeric_limits<int16_t>::min(),
            std::numeric_limits<int16_t>::max()));
}

} // namespace platform
