#include "Platform/Audio/SdlPlaybackSink.h"

#include "Platform/Audio/AudioMixer.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/TimedPlaybackSink.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <SDL.h>

namespace platform {

namespace {
void playbackCallback(void* userData, Uint8* stream, int length)
{
    static_cast<SdlPlaybackSink*>(userData)->render(reinterpret_cast<int16_t*>(stream), size_t(length) / 2);
}
} // namespace

std::unique_ptr<SdlPlaybackSink> SdlPlaybackSink::create(AudioMixer& mixer)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        platform::log("audio output: SDL audio unavailable (%s); sound is discarded", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlPlaybackSink> sink(new SdlPlaybackSink(mixer));
    SDL_AudioSpec want{};
    want.freq = int(AudioStreamDescription::kDeviceSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = playbackCallback;
    want.userdata = sink.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts the device format to whatever the speakers take.
    sink->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!sink->m_device) {
        platform::log("audio output: cannot open the speakers (%s); sound is discarded", SDL_GetError());
        return nullptr; // the destructor gives SDL's audio back
    }
    SDL_PauseAudioDevice(sink->m_device, 0);
    sink->m_pollTimer = RunLoop::main().scheduleTimer(1.0, true, [s = sink.get()] { s->poll(); });
    return sink;
}

SdlPlaybackSink::SdlPlaybackSink(AudioMixer& mixer)
    : m_mixer(mixer)
{
}

SdlPlaybackSink::~SdlPlaybackSink() { finish(); }

void SdlPlaybackSink::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_pollTimer)
        m_pollTimer->invalidate();
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
    if (m_fallback)
        m_fallback->finish();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlPlaybackSink::render(int16_t* out, size_t frames) { m_mixer.pull(out, frames, Clock::monotonic()); }

void SdlPlaybackSink::poll()
{
    if (m_device && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
        platform::log("audio output: the speakers went away; sound is discarded");
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_fallback = std::make_unique<TimedPlaybackSink>(m_mixer, nullptr);
    }
}

} // namespace platform
