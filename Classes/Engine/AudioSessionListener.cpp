#include "Classes/Engine/AudioSessionListener.h"

#include "Classes/Engine/AudioSessionListenerDelegate.h"
#include "Classes/Engine/UIDeviceHardware.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Foundation/Log.h"

using platform::AudioSession;

AudioSessionListener& AudioSessionListener::sharedListener()
{
    static AudioSessionListener* listener = new AudioSessionListener;
    return *listener;
}

void AudioSessionListener::setDelegate(AudioSessionListenerDelegate* delegate)
{
    sharedListener().m_delegate = delegate;
}

void AudioSessionListener::callDelegate(uint32_t state)
{
    if (AudioSessionListenerDelegate* delegate = sharedListener().m_delegate)
        delegate->asInterruptionListener(state);
}

void AudioSessionListener::setCorrectSessionType(bool force)
{
    auto category = (force || hasAudioInput()) ? AudioSession::Category::PlayAndRecord
                                               : AudioSession::Category::MediaPlayback;
    if (AudioSession::shared().setCategory(category) != 0)
        platform::log("couldn't set audio category!\n");
}

bool AudioSessionListener::routeNeedsSpeaker(const std::string& route, bool podTouch)
{
    return route.find("ReceiverAndMicrophone") != std::string::npos
        || (podTouch && route.find("HeadsetInOut") != std::string::npos);
}

void AudioSessionListener::fixAudioRouteIfNeeded()
{
    std::optional<std::string> route = getAudioRoute();
    if (!route || !routeNeedsSpeaker(*route, isPodTouch()))
        return;
    platform::OSStatus status = AudioSession::shared().overrideAudioRoute(AudioSession::RouteOverride::Speaker);
    if (status != 0)
        platform::log("ERROR SETTING AUDIO OUTPUT ROUTE! %d\n", int(status));
}

bool AudioSessionListener::hasAudioInput()
{
    uint32_t available = 0;
    if (AudioSession::shared().getAudioInputAvailable(available) != 0)
        return false;
    return available != 0;
}

std::optional<std::string> AudioSessionListener::getAudioRoute()
{
    std::string route;
    if (AudioSession::shared().getAudioRoute(route) != 0)
        return std::nullopt;
    return route;
}

bool AudioSessionListener::isPodTouch()
{
    int32_t model = UIDeviceHardware::platformString();
    return model >= 5 && model <= 7;
}

float AudioSessionListener::getVolume()
{
    float volume = 0;
    if (AudioSession::shared().getCurrentHardwareOutputVolume(volume) != 0)
        return 0;
    return volume;
}
