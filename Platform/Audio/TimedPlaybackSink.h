#pragma once

#include "Platform/Audio/AudioPlaybackSink.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace platform {

class AudioMixer;
class WavWriter;

// A playback device without a sound card: a thread of its own takes the mix in real time at the device
// rate and writes it to a WAV file, or discards it when there is no file.
class TimedPlaybackSink : public AudioPlaybackSink {
public:
    TimedPlaybackSink(AudioMixer& mixer, std::unique_ptr<WavWriter> writer);
    ~TimedPlaybackSink() override;
    void finish() override;
    bool wroteWhole() const override { return m_wroteWhole; }

private:
    void run();
    void pullDue(double elapsed);

    AudioMixer& m_mixer;
    std::unique_ptr<WavWriter> m_writer;
    bool m_wroteWhole = true;
    std::atomic<bool> m_stop{false};
    uint64_t m_framesPulled = 0;
    std::vector<int16_t> m_chunk;
    std::thread m_thread;
};

} // namespace platform
