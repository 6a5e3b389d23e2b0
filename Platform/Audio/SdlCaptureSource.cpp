#include "Platform/Audio/SdlCaptureSource.h"

#include "Platform/Audio/AudioCaptureHub.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <SDL.h>

namespace platform {

namespace {
void captureCallback(void* userData, Uint8* stream, int length)
{
    static_cast<SdlCaptureSource*>(userData)->deliver(reinterpret_cast<const int16_t*>(stream), size_t(length) / 2);
}
} // namespace

std::unique_ptr<SdlCaptureSource> SdlCaptureSource::create(AudioCaptureHub& hub)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        platform::log("audio input: SDL audio unavailable (%s); no input", SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlCaptureSource>(new SdlCaptureSource(hub));
}

SdlCaptureSource::SdlCaptureSource(AudioCaptureHub& hub)
    : m_hub(hub)
{
    m_available = SDL_GetNumAudioDevices(1) > 0;
    m_pollTimer = RunLoop::main().scheduleTimer(2.0, true, [this] { poll(); });
}

SdlCaptureSource::~SdlCaptureSource() { finish(); }

void SdlCaptureSource::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_pollTimer)
        m_pollTimer->invalidate();
    closeDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

OSStatus SdlCaptureSource::startCapture()
{
    if (m_device)
        return AudioError::kNone;
    if (m_finished || !m_available)
        return AudioError::kNoDevice;
    SDL_AudioSpec want{};
    want.freq = int(AudioStreamDescription::kDeviceSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 256;
    want.callback = captureCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the microphone gives to the device format.
    m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (!m_device) {
        platform::log("audio input: cannot open the microphone (%s)", SDL_GetError());
        return AudioError::kNoDevice;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return AudioError::kNone;
}

void SdlCaptureSource::stopCapture() { closeDevice(); }

void SdlCaptureSource::closeDevice()
{
    if (m_device) {
        // Returns only once SDL's callback has finished.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
}

void SdlCaptureSource::deliver(const int16_t* samples, size_t frames)
{
    double time = Clock::monotonic() - double(frames) / AudioStreamDescription::kDeviceSampleRate;
    m_hub.deliver(samples, frames, time);
}

void SdlCaptureSource::poll()
{
    bool lost = m_device && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
    if (lost) {
        platform::log("audio input: the microphone went away");
        closeDevice();
    }
    bool available = !lost && SDL_GetNumAudioDevices(1) > 0;
    if (available != m_available.exchange(available))
        availabilityChanged(available);
}

} // namespace platform
