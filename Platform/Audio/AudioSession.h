#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class RunLoop;

// The app's audio session: its category, whether it is active, what the machine offers (a microphone,
// the current route) and listeners for changes and interruptions, all called on the run loop given at
// initialisation. Every call but initialize() answers kSessionNotInitialized before it. Deactivating
// never stops a queue. A desktop has no receiver to route away from, so overriding the route does
// nothing, and interruptions come only from simulateInterruption().
class AudioSession {
public:
    enum class Category : uint32_t {
        MediaPlayback = fourCharCode("medi"),
        PlayAndRecord = fourCharCode("plar"),
    };
    enum class Property : uint32_t {
        AudioInputAvailable = fourCharCode("aiav"), // data: uint32_t, non-zero when a microphone exists
        AudioRouteChange = fourCharCode("roch"), // data: the new route's name (chars, no terminator)
    };
    enum class RouteOverride : uint32_t { None = 0, Speaker = fourCharCode("spkr") };
    static constexpr uint32_t kBeginInterruption = 1;
    static constexpr uint32_t kEndInterruption = 0;

    using InterruptionListener = std::function<void(void* userData, uint32_t state)>;
    using PropertyListener
        = std::function<void(void* userData, Property property, uint32_t dataSize, const void* data)>;

    static AudioSession& shared();

    // Once per process (kSessionAlreadyInitialized after). `loop`: where the listeners run; null for
    // the main loop.
    OSStatus initialize(RunLoop* loop, InterruptionListener listener, void* userData);

    OSStatus setCategory(Category category);
    OSStatus getCategory(Category& outCategory) const;
    OSStatus setActive(bool active);
    bool isActive() const { return m_active; }

    OSStatus getAudioInputAvailable(uint32_t& outAvailable) const;
    OSStatus getAudioRoute(std::string& outRoute) const;
    OSStatus getCurrentHardwareOutputVolume(float& outVolume) const;
    OSStatus overrideAudioRoute(RouteOverride route);

    OSStatus addPropertyListener(Property property, PropertyListener listener, void* userData);
    OSStatus removePropertyListener(Property property, void* userData);

    // Tests: an interruption begins (1) or ends (0); a beginning deactivates the session and pauses every
    // playback queue, as the machine would. Delivered on the session's loop.
    void simulateInterruption(uint32_t state);
    // Tests: setActive answers `status` (0: works again).
    void failActivationForTesting(OSStatus status) { m_activationFailure = status; }
    // Tests: back to a session that was never initialised.
    void resetForTesting();

private:
    AudioSession() = default;
    void inputAvailabilityChanged(bool available);
    static std::string routeFor(bool inputAvailable);

    struct Listener {
        Property property;
        PropertyListener fn;
        void* userData;
    };

    bool m_initialized = false;
    RunLoop* m_loop = nullptr;
    InterruptionListener m_interruptionListener;
    void* m_interruptionUserData = nullptr;
    Category m_category = Category::MediaPlayback;
    bool m_active = false;
    OSStatus m_activationFailure = AudioError::kNone;
    std::vector<Listener> m_listeners;
    std::atomic<uint64_t> m_generation{0}; // events posted before a reset are dropped
};

} // namespace platform
