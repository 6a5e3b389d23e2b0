#include "Support/SharedState.h"

#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Screen.h"

#include <string>

namespace {
std::string g_home;
std::string g_resources;
bool g_mp4Videos = true;
} // namespace

void SharedState::remember()
{
    g_home = platform::Paths::configuredHome();
    g_resources = platform::Paths::resources();
    g_mp4Videos = AnimRecording::sharedRecording().isFFmpegVideo();
}

void SharedState::reset()
{
    // The devices first, so that nothing runs on them while the rest is put back.
    platform::AudioEngine::shared().reset();
    platform::AudioSession::shared().resetForTesting();
    AnimRecording& recording = AnimRecording::sharedRecording();
    if (recording.isRecording())
        recording.stopRecording();
    recording.reInitForNewRecording();
    // The video format the recorder chose when it was made, whatever the settings say now.
    ConvertAudioUtils::setEncoderAvailableOverride(g_mp4Videos);
    if (recording.isFFmpegVideo() != g_mp4Videos)
        recording.chooseVideoFormat();
    ConvertAudioUtils::setEncoderAvailableOverride(std::nullopt);
    SoundAnimation::clearStaticContent();
    platform::Clock::useReal();
    platform::Options::setCurrent(platform::Options());
    platform::Screen::configure(platform::Options().device);
    // Pictures of another device kind would stand in for the tablet's.
    platform::Image::clearNamedCache();
    platform::Paths::setResources(g_resources);
    if (platform::Paths::configuredHome() != g_home) {
        platform::Paths::setHome(g_home);
        platform::resetLog();
    }
}
