#include "Platform/Audio/WavCaptureSource.h"

#include "Platform/Audio/AudioCaptureHub.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <chrono>

namespace platform {

std::unique_ptr<WavCaptureSource> WavCaptureSource::create(const std::string& path, AudioCaptureHub& hub)
{
    std::unique_ptr<WavReader> reader;
    OSStatus status = WavReader::open(path, reader);
    if (status == AudioError::kNone && !(reader->format() == AudioStreamDescription::deviceFormat()))
        status = AudioError::kUnsupportedFormat;
    if (status != AudioError::kNone) {
        platform::log("audio input %s: not a readable 11025 Hz mono 16-bit WAV file (%d); no input", path.c_str(),
            int(status));
        return nullptr;
    }
    std::vector<int16_t> samples(size_t(reader->packetCount()));
    uint32_t packets = uint32_t(samples.size());
    uint32_t bytes = packets * 2;
    reader->readPackets(0, packets, samples.data(), bytes);
    samples.resize(packets);
    return std::unique_ptr<WavCaptureSource>(new WavCaptureSource(std::move(samples), hub));
}

WavCaptureSource::WavCaptureSource(std::vector<int16_t> samples, AudioCaptureHub& hub)
    : m_samples(std::move(samples)), m_hub(hub)
{
}

WavCaptureSource::~WavCaptureSource() { finish(); }

OSStatus WavCaptureSource::startCapture()
{
    if (!m_thread.joinable() && !m_stop)
        m_thread = std::thread([this] { run(); });
    return AudioError::kNone;
}

void WavCaptureSource::finish()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void WavCaptureSource::run()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    uint64_t delivered = 0;
    std::vector<int16_t> silence;
    while (!m_stop) {
        std::this_thread::sleep_for(milliseconds(20));
        double elapsed = duration<double>(steady_clock::now() - start).count();
        uint64_t due = uint64_t(elapsed * AudioStreamDescription::kDeviceSampleRate);
        while (delivered < due) {
            size_t n = size_t(std::min<uint64_t>(due - delivered, 4096));
            double time = Clock::monotonic() - double(due - delivered) / AudioStreamDescription::kDeviceSampleRate;
            if (delivered < m_samples.size()) {
                n = std::min<size_t>(n, m_samples.size() - size_t(delivered));
                m_hub.deliver(m_samples.data() + delivered, n, time);
            } else {
                silence.assign(n, 0);
                m_hub.deliver(silence.data(), n, time);
            }
            delivered += n;
        }
    }
}

} // namespace platform
