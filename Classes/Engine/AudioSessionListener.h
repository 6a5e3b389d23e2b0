#pragma once

#include <optional>
#include <string>

class AudioSessionListenerDelegate;

// The app's few dealings with the audio session: the category, keeping the voice on the loudspeaker,
// what the machine offers, and passing interruptions on to whichever controller activated the session
// last. One shared instance, kept for the app's lifetime; its delegate is not owned.
class AudioSessionListener {
public:
    static AudioSessionListener& sharedListener();

    explicit AudioSessionListener(AudioSessionListenerDelegate* delegate = nullptr)
        : m_delegate(delegate)
    {
    }
    AudioSessionListenerDelegate* delegate() const { return m_delegate; }

    // The shared instance's delegate (null: interruptions go nowhere).
    static void setDelegate(AudioSessionListenerDelegate* delegate);
    static void callDelegate(uint32_t state);

    // Play-and-record when forced or when there is a microphone, else media playback.
    static void setCorrectSessionType(bool force);
    // Sends the output to the loudspeaker where the route would put the voice in the earpiece.
    static void fixAudioRouteIfNeeded();
    static bool routeNeedsSpeaker(const std::string& route, bool podTouch);

    static bool hasAudioInput();
    static std::optional<std::string> getAudioRoute();
    // The first three models of the music player, whose headset route also needs the speaker.
    static bool isPodTouch();
    static float getVolume();

private:
    AudioSessionListenerDelegate* m_delegate = nullptr;
};
