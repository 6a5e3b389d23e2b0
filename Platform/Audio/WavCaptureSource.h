#pragma once

#include "Platform/Audio/AudioCaptureSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class AudioCaptureHub;

// A microphone that hears a WAV file: from the moment capture first starts, the file's samples arrive
// in real time (whether or not a queue is capturing, as a room goes on), then silence.
class WavCaptureSource : public AudioCaptureSource {
public:
    // Null, with a log line, when the file cannot be read or is not in the device format.
    static std::unique_ptr<WavCaptureSource> create(const std::string& path, AudioCaptureHub& hub);
    ~WavCaptureSource() override;

    bool isAvailable() const override { return true; }
    OSStatus startCapture() override;
    void stopCapture() override { }
    void finish() override;

private:
    WavCaptureSource(std::vector<int16_t> samples, AudioCaptureHub& hub);
    void run();

    std::vector<int16_t> m_samples;
    AudioCaptureHub& m_hub;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace platform
