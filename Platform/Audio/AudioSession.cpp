#include "Platform/Audio/AudioSession.h"

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/RunLoop.h"

namespace platform {

AudioSession& AudioSession::shared()
{
    static AudioSession session;
    return session;
}

std::string AudioSession::routeFor(bool inputAvailable) { return inputAvailable ? "SpeakerAndMicrophone" : "Speaker"; }

OSStatus AudioSession::initialize(RunLoop* loop, InterruptionListener listener, void* userData)
{
    if (m_initialized)
        return AudioError::kSessionAlreadyInitialized;
    m_initialized = true;
    m_loop = loop ? loop : &RunLoop::main();
    m_interruptionListener = std::move(listener);
    m_interruptionUserData = userData;
    AudioEngine::shared().setInputAvailabilityObserver([this](bool available) {
        // From the device's thread: handled on the session's loop.
        uint64_t generation = m_generation.load();
        m_loop->post([this, available, generation] {
            if (generation == m_generation)
                inputAvailabilityChanged(available);
        });
    });
    return AudioError::kNone;
}

OSStatus AudioSession::setCategory(Category category)
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    if (category != Category::MediaPlayback && category != Category::PlayAndRecord)
        return AudioError::kParam;
    m_category = category;
    return AudioError::kNone;
}

OSStatus AudioSession::getCategory(Category& outCategory) const
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    outCategory = m_category;
    return AudioError::kNone;
}

OSStatus AudioSession::setActive(bool active)
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    if (m_activationFailure != AudioError::kNone)
        return m_activationFailure;
    m_active = active;
    return AudioError::kNone;
}

OSStatus AudioSession::getAudioInputAvailable(uint32_t& outAvailable) const
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    outAvailable = AudioEngine::shared().isInputAvailable() ? 1 : 0;
    return AudioError::kNone;
}

OSStatus AudioSession::getAudioRoute(std::string& outRoute) const
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    outRoute = routeFor(AudioEngine::shared().isInputAvailable());
    return AudioError::kNone;
}

OSStatus AudioSession::getCurrentHardwareOutputVolume(float& outVolume) const
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    outVolume = 1.0f;
    return AudioError::kNone;
}

OSStatus AudioSession::overrideAudioRoute(RouteOverride route)
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    if (route != RouteOverride::None && route != RouteOverride::Speaker)
        return AudioError::kParam;
    return AudioError::kNone;
}

OSStatus AudioSession::addPropertyListener(Property property, PropertyListener listener, void* userData)
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    if (property != Property::AudioInputAvailable && property != Property::AudioRouteChange)
        return AudioError::kUnknownProperty;
    if (!listener)
        return AudioError::kParam;
    m_listeners.push_back({property, std::move(listener), userData});
    return AudioError::kNone;
}

OSStatus AudioSession::removePropertyListener(Property property, void* userData)
{
    if (!m_initialized)
        return AudioError::kSessionNotInitialized;
    std::erase_if(m_listeners, [&](const Listener& l) { return l.property == property && l.userData == userData; });
    return AudioError::kNone;
}

void AudioSession::inputAvailabilityChanged(bool available)
{
    const uint32_t value = available ? 1 : 0;
    const std::string route = routeFor(available);
    auto listeners = m_listeners;
    for (auto& l : listeners) {
        if (l.property == Property::AudioRouteChange)
            l.fn(l.userData, l.property, uint32_t(route.size()), route.data());
    }
    for (auto& l : listeners) {
        if (l.property == Property::AudioInputAvailable)
            l.fn(l.userData, l.property, uint32_t(sizeof value), &value);
    }
}

void AudioSession::simulateInterruption(uint32_t state)
{
    if (!m_initialized)
        return;
    uint64_t generation = m_generation.load();
    m_loop->post([this, state, generation] {
        if (generation != m_generation)
            return;
        if (state == kBeginInterruption) {
            // The machine takes the sound away: playback stops where it is until the app starts it again.
            m_active = false;
            AudioEngine::shared().interruptPlayback();
        }
        if (m_interruptionListener)
            m_interruptionListener(m_interruptionUserData, state);
    });
}

void AudioSession::resetForTesting()
{
    ++m_generation;
    if (m_initialized)
        AudioEngine::shared().setInputAvailabilityObserver(nullptr);
    m_initialized = false;
    m_loop = nullptr;
    m_interruptionListener = nullptr;
    m_interruptionUserData = nullptr;
    m_category = Category::MediaPlayback;
    m_active = false;
    m_activationFailure = AudioError::kNone;
    m_listeners.clear();
}

} // namespace platform
