#include "Platform/Audio/TimedPlaybackSink.h"

#include "Platform/Audio/AudioMixer.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {
constexpr size_t kMaxChunk = 2048;
}

TimedPlaybackSink::TimedPlaybackSink(AudioMixer& mixer, std::unique_ptr<WavWriter> writer)
    : m_mixer(mixer)
    , m_writer(std::move(writer))
{
    m_thread = std::thread([this] { run(); });
}

TimedPlaybackSink::~TimedPlaybackSink() { finish(); }

void TimedPlaybackSink::finish()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_writer) {
        m_wroteWhole = m_writer->finish() == AudioError::kNone;
        m_writer.reset();
    }
}

void TimedPlaybackSink::pullDue(double elapsed)
{
    uint64_t due = uint64_t(elapsed * AudioStreamDescription::kDeviceSampleRate);
    while (m_framesPulled < due) {
        size_t n = size_t(std::min<uint64_t>(due - m_framesPulled, kMaxChunk));
        m_chunk.assign(n, 0);
        m_mixer.pull(m_chunk.data(), n, Clock::monotonic());
        if (m_writer)
            m_writer->append(m_chunk.data(), n * 2);
        m_framesPulled += n;
    }
}

void TimedPlaybackSink::run()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    while (!m_stop) {
        std::this_thread::sleep_for(milliseconds(20));
        pullDue(duration<double>(steady_clock::now() - start).count());
    }
    // Up to the moment of the quit, so the file is as long as the run.
    pullDue(duration<double>(steady_clock::now() - start).count());
}

} // namespace platform
