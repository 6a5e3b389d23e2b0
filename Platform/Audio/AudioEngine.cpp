#include "Platform/Audio/AudioEngine.h"

#include "Platform/Audio/AudioCallFaults.h"
#include "Platform/Audio/AudioCaptureSource.h"
#include "Platform/Audio/AudioPlaybackSink.h"
#include "Platform/Audio/FakeAudioDevice.h"
#include "Platform/Audio/FileCaptureSource.h"
#include "Platform/Audio/SdlCaptureSource.h"
#include "Platform/Audio/SdlPlaybackSink.h"
#include "Platform/Audio/TimedPlaybackSink.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/RunLoop.h"

namespace platform {

namespace {
bool isFileDevice(const std::string& name) { return name != "default" && name != "none"; }
} // namespace

AudioEngine& AudioEngine::shared()
{
    // The main loop is made first so that it outlives the engine (the devices hold timers on it).
    RunLoop::main();
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() { dropDevices(); }

void AudioEngine::start()
{
    auto& engine = shared();
    std::lock_guard lock(engine.m_mutex);
    engine.ensureDevices();
}

bool AudioEngine::finish()
{
    auto& engine = shared();
    std::lock_guard lock(engine.m_mutex);
    bool whole = engine.dropDevices() && !engine.m_outputRefused;
    engine.m_chosen = true; // quitting: no devices any more
    return whole;
}

void AudioEngine::ensureDevices()
{
    if (m_chosen)
        return;
    m_chosen = true;
    const Options& options = Options::current();

    if (options.virtualTime) {
        auto fake = std::make_shared<FakeAudioDevice>(m_hub, m_mixer);
        fake->setKeepPlayedSamples(false);
        bool input = isFileDevice(options.audioIn);
        if (input) {
            std::string error;
            if (fake->addCaptureFile(options.audioIn, &error) != AudioError::kNone) {
                platform::log("audio input %s: %s; no input", options.audioIn.c_str(), error.c_str());
                input = false;
            }
        }
        fake->setInputAvailable(input);
        if (isFileDevice(options.audioOut)) {
            if (OSStatus status = fake->setPlaybackFile(options.audioOut); status != AudioError::kNone) {
                m_outputRefused = true;
                platform::log("audio output %s: cannot be written (%s); sound is discarded", options.audioOut.c_str(),
                    statusText(status).c_str());
            }
        }
        installDevices(fake, fake);
        return;
    }

    std::shared_ptr<AudioCaptureSource> capture;
    if (options.audioIn == "default")
        capture = SdlCaptureSource::create(m_hub);
    else if (options.audioIn != "none") {
        std::string error;
        capture = FileCaptureSource::create(options.audioIn, m_hub, error);
        if (!capture)
            platform::log("audio input %s: %s; no input", options.audioIn.c_str(), error.c_str());
    }

    std::shared_ptr<AudioPlaybackSink> playback;
    std::unique_ptr<WavWriter> writer;
    if (options.audioOut == "default") {
        playback = SdlPlaybackSink::create(m_mixer);
        m_speakersMissing = !playback;
    } else if (options.audioOut != "none") {
        OSStatus status = WavWriter::create(options.audioOut, AudioStreamDescription::deviceFormat(), writer);
        if (status != AudioError::kNone) {
            m_outputRefused = true;
            platform::log("audio output %s: cannot be written (%s); sound is discarded", options.audioOut.c_str(),
                statusText(status).c_str());
        }
    }
    if (!playback) // no speakers: the sound is still taken in real time, so queues play out
        playback = std::make_shared<TimedPlaybackSink>(m_mixer, std::move(writer));
    installDevices(std::move(capture), std::move(playback));
}

void AudioEngine::installDevices(std::shared_ptr<AudioCaptureSource> capture,
    std::shared_ptr<AudioPlaybackSink> playback)
{
    m_capture = std::move(capture);
    m_playback = std::move(playback);
    if (m_capture) {
        m_capture->setAvailabilityObserver([this](bool available) {
            std::function<void(bool)> observer;
            {
                std::lock_guard lock(m_mutex);
                observer = m_availabilityObserver;
            }
            if (observer)
                observer(available);
        });
    }
}

bool AudioEngine::dropDevices()
{
    m_speakersMissing = false;
    if (m_capture)
        m_capture->finish();
    bool whole = true;
    if (m_playback) {
        m_playback->finish();
        whole = m_playback->wroteWhole();
    }
    m_capture.reset();
    m_playback.reset();
    return whole;
}

FakeAudioDevice& AudioEngine::installFakeDevice()
{
    std::lock_guard lock(m_mutex);
    dropDevices();
    AudioCallFaults::clear();
    auto fake = std::make_shared<FakeAudioDevice>(m_hub, m_mixer);
    installDevices(fake, fake);
    m_chosen = true;
    return *fake;
}

void AudioEngine::reset()
{
    std::lock_guard lock(m_mutex);
    dropDevices();
    AudioCallFaults::clear();
    m_chosen = false;
    m_outputRefused = false;
}

bool AudioEngine::speakersMissing()
{
    std::lock_guard lock(m_mutex);
    return m_speakersMissing;
}

bool AudioEngine::isInputAvailable()
{
    std::lock_guard lock(m_mutex);
    ensureDevices();
    return m_capture && m_capture->isAvailable();
}

void AudioEngine::setInputAvailabilityObserver(std::function<void(bool)> observer)
{
    std::lock_guard lock(m_mutex);
    m_availabilityObserver = std::move(observer);
}

OSStatus AudioEngine::beginCapture(AudioInputQueue* queue)
{
    std::lock_guard lock(m_mutex);
    ensureDevices();
    if (!m_capture || !m_capture->isAvailable())
        return AudioError::kNoDevice;
    OSStatus status = m_capture->startCapture();
    if (status == AudioError::kNone)
        m_hub.add(queue);
    return status;
}

void AudioEngine::endCapture(AudioInputQueue* queue)
{
    std::lock_guard lock(m_mutex);
    m_hub.remove(queue);
    if (m_hub.empty() && m_capture)
        m_capture->stopCapture();
}

} // namespace platform

namespace platform {

void AudioEngine::attachOutput(AudioOutputQueue* queue)
{
    std::lock_guard lock(m_mutex);
    ensureDevices();
    m_mixer.add(queue);
}

void AudioEngine::detachOutput(AudioOutputQueue* queue) { m_mixer.remove(queue); }

void AudioEngine::interruptPlayback() { m_mixer.pauseAll(); }

} // namespace platform
