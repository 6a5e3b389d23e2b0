#pragma once

#include "Platform/Audio/AudioCaptureSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class AudioCaptureHub;
class AudioFileDecoder;

// A microphone that hears a sound file (any format the decoder reads): from the moment capture first
// starts, the file's sound arrives in real time (whether or not a queue is capturing, as a room goes on),
// then silence. The file is decoded as it plays.
class FileCaptureSource : public AudioCaptureSource {
public:
    // Null when the file cannot be read; `error` says why.
    static std::unique_ptr<FileCaptureSource> create(const std::string& path, AudioCaptureHub& hub, std::string& error);
    ~FileCaptureSource() override;

    bool isAvailable() const override { return true; }
    OSStatus startCapture() override;
    void stopCapture() override { }
    void finish() override;

private:
    FileCaptureSource(std::unique_ptr<AudioFileDecoder> decoder, AudioCaptureHub& hub);
    void run();

    std::unique_ptr<AudioFileDecoder> m_decoder;
    AudioCaptureHub& m_hub;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace platform
