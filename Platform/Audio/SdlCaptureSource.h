#pragma once

#include "Platform/Audio/AudioCaptureSource.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

class AudioCaptureHub;
class Timer;

// The system's default microphone through SDL, opened only while a queue captures; SDL converts its
// rate and format to the device format. Whether a microphone exists is checked every two seconds on the
// main run loop, so availability follows it being plugged in and out.
class SdlCaptureSource : public AudioCaptureSource {
public:
    // Null, with a log line, when SDL's audio cannot start.
    static std::unique_ptr<SdlCaptureSource> create(AudioCaptureHub& hub);
    ~SdlCaptureSource() override;

    bool isAvailable() const override { return m_available; }
    OSStatus startCapture() override;
    void stopCapture() override;
    void finish() override;

    void deliver(const int16_t* samples, size_t frames);

private:
    explicit SdlCaptureSource(AudioCaptureHub& hub);
    void poll();
    void closeDevice();

    AudioCaptureHub& m_hub;
    uint32_t m_device = 0;
    std::atomic<bool> m_available{false};
    std::shared_ptr<Timer> m_pollTimer;
    bool m_finished = false;
};

} // namespace platform
