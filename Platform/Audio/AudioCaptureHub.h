#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class AudioInputQueue;

// Hands what the capture device hears to every running input queue.
class AudioCaptureHub {
public:
    void add(AudioInputQueue* queue);
    void remove(AudioInputQueue* queue);
    bool empty() const;

    // On the device's thread: samples in the device format.
    void deliver(const int16_t* samples, size_t frames, double time);
    // Waits until every queue has handed its full buffers to its callback and the callback returned.
    void waitUntilDelivered();

private:
    mutable std::mutex m_mutex;
    std::vector<AudioInputQueue*> m_queues;
};

} // namespace platform
