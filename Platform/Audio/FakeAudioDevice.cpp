#include "Platform/Audio/FakeAudioDevice.h"

#include "Platform/Audio/AudioCaptureHub.h"
#include "Platform/Audio/AudioFileDecoder.h"
#include "Platform/Audio/AudioMixer.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The most frames taken from the mix at once.
constexpr uint64_t kFinishChunk = 2048;
} // namespace

FakeAudioDevice::FakeAudioDevice(AudioCaptureHub& hub, AudioMixer& mixer)
    : m_hub(hub)
    , m_mixer(mixer)
    , m_start(Clock::monotonic())
{
    m_timer = RunLoop::main().scheduleTimer(kTickSeconds, true, [this] { tick(); });
}

FakeAudioDevice::~FakeAudioDevice() { finish(); }

void FakeAudioDevice::addCaptureSamples(const std::vector<int16_t>& samples)
{
    m_script.insert(m_script.end(), samples.begin(), samples.end());
}

OSStatus FakeAudioDevice::addCaptureFile(const std::string& path, std::string* error)
{
    std::string reason;
    m_captureFile = AudioFileDecoder::open(path, reason);
    if (!m_captureFile) {
        if (error)
            *error = reason;
        return AudioError::kInvalidFile;
    }
    return AudioError::kNone;
}

void FakeAudioDevice::setInputAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    availabilityChanged(available);
}

OSStatus FakeAudioDevice::setPlaybackFile(const std::string& path)
{
    return WavWriter::create(path, AudioStreamDescription::deviceFormat(), m_writer);
}

OSStatus FakeAudioDevice::startCapture()
{
    if (!m_available)
        return AudioError::kNoDevice;
    m_captureStarted = true;
    return AudioError::kNone;
}

void FakeAudioDevice::finish()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
        // The ticks' times add up tenths of a second, which binary fractions only approach: the one due at the
        // very moment of the end may fall just after it. The file takes what the clock has passed since the last
        // tick, so it is as long as the device ran.
        if (m_writer) {
            const double rate = AudioStreamDescription::kDeviceSampleRate;
            const auto due = uint64_t(std::llround(std::max(0.0, Clock::monotonic() - m_start) * rate));
            while (m_framesPlayed < due)
                play(size_t(std::min<uint64_t>(due - m_framesPlayed, kFinishChunk)), Clock::monotonic());
        }
    }
    if (m_writer) {
        m_wroteWhole = m_writer->finish() == AudioError::kNone;
        m_writer.reset();
    }
}

void FakeAudioDevice::tick()
{
    const double now = Clock::monotonic();
    if (m_captureStarted) {
        m_chunk.assign(kCaptureFramesPerTick, 0);
        size_t filled = 0;
        for (; filled < kCaptureFramesPerTick && m_capturePosition + filled < m_script.size(); ++filled)
            m_chunk[filled] = m_script[size_t(m_capturePosition + filled)];
        if (filled < kCaptureFramesPerTick && m_captureFile) {
            size_t want = kCaptureFramesPerTick - filled;
            if (m_captureFile->read(m_chunk.data() + filled, want) < want)
                m_captureFile.reset(); // its end: the room is silent from here
        }
        m_capturePosition += kCaptureFramesPerTick;
        if (m_available) {
            m_hub.deliver(m_chunk.data(), m_chunk.size(), now - kTickSeconds);
            m_hub.waitUntilDelivered();
        }
    }

    // The device rate over whole ticks: 1102 and 1103 frames in turn, 11025 a second.
    ++m_ticks;
    const uint64_t rate = uint64_t(AudioStreamDescription::kDeviceSampleRate);
    play(size_t(m_ticks * rate / 10 - (m_ticks - 1) * rate / 10), now);
}

void FakeAudioDevice::play(size_t frames, double time)
{
    m_chunk.assign(frames, 0);
    m_mixer.pull(m_chunk.data(), frames, time);
    if (m_keepPlayed)
        m_played.insert(m_played.end(), m_chunk.begin(), m_chunk.end());
    if (m_writer)
        m_writer->append(m_chunk.data(), frames * 2);
    m_framesPlayed += frames;
}

} // namespace platform
