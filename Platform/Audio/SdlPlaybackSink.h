#pragma once

#include "Platform/Audio/AudioPlaybackSink.h"

#include <cstdint>
#include <memory>

namespace platform {

class AudioMixer;
class Timer;

// The system's default speakers through SDL (SDL converts the device format to theirs). Should the
// speakers go away, the mix is taken and discarded in real time instead, so queues still play out.
class SdlPlaybackSink : public AudioPlaybackSink {
public:
    // Null, with a log line, when SDL's audio or the speakers cannot be opened.
    static std::unique_ptr<SdlPlaybackSink> create(AudioMixer& mixer);
    ~SdlPlaybackSink() override;
    void finish() override;

    void render(int16_t* out, size_t frames);

private:
    explicit SdlPlaybackSink(AudioMixer& mixer);
    void poll();

    AudioMixer& m_mixer;
    uint32_t m_device = 0;
    std::shared_ptr<Timer> m_pollTimer;
    std::unique_ptr<AudioPlaybackSink> m_fallback;
    bool m_finished = false;
};

} // namespace platform
