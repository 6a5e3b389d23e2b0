#include "Platform/Audio/FileCaptureSource.h"

#include "Platform/Audio/AudioCaptureHub.h"
#include "Platform/Audio/AudioFileDecoder.h"
#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform {

std::unique_ptr<FileCaptureSource> FileCaptureSource::create(const std::string& path, AudioCaptureHub& hub,
    std::string& error)
{
    std::unique_ptr<AudioFileDecoder> decoder = AudioFileDecoder::open(path, error);
    if (!decoder)
        return nullptr;
    return std::unique_ptr<FileCaptureSource>(new FileCaptureSource(std::move(decoder), hub));
}

FileCaptureSource::FileCaptureSource(std::unique_ptr<AudioFileDecoder> decoder, AudioCaptureHub& hub)
    : m_decoder(std::move(decoder))
    , m_hub(hub)
{
}

FileCaptureSource::~FileCaptureSource() { finish(); }

OSStatus FileCaptureSource::startCapture()
{
    if (!m_thread.joinable() && !m_stop)
        m_thread = std::thread([this] { run(); });
    return AudioError::kNone;
}

void FileCaptureSource::finish()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FileCaptureSource::run()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    uint64_t delivered = 0;
    std::vector<int16_t> chunk;
    bool ended = false;
    while (!m_stop) {
        std::this_thread::sleep_for(milliseconds(20));
        double elapsed = duration<double>(steady_clock::now() - start).count();
        uint64_t due = uint64_t(elapsed * AudioStreamDescription::kDeviceSampleRate);
        while (delivered < due) {
            size_t n = size_t(std::min<uint64_t>(due - delivered, 4096));
            double time = Clock::monotonic() - double(due - delivered) / AudioStreamDescription::kDeviceSampleRate;
            chunk.assign(n, 0);
            // After the file's end the room is silent.
            if (!ended && m_decoder->read(chunk.data(), n) < n)
                ended = true;
            m_hub.deliver(chunk.data(), n, time);
            delivered += n;
        }
    }
}

} // namespace platform
