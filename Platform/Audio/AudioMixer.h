#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class AudioOutputQueue;

// Mixes every started output queue into one stream in the device format, for the playback device.
class AudioMixer {
public:
    void add(AudioOutputQueue* queue);
    void remove(AudioOutputQueue* queue);
    // Pauses every queue (an interruption); each resumes where it paused when it is started again.
    void pauseAll();

    // On the device's thread: `frames` frames of the mix, heard from monotonic `time` on.
    void pull(int16_t* out, size_t frames, double time);

private:
    std::mutex m_mutex;
    std::vector<AudioOutputQueue*> m_queues;
    std::vector<int32_t> m_accumulator;
};

} // namespace platform
