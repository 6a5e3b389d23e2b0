#pragma once

#include "Classes/Engine/AudioSessionListenerDelegate.h"
#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class AQPlayer;

// Plays one sound file at a time, at a chosen volume, through a playback queue of its own: the sounds of a
// scene without a voice controller. It uses the audio session the voice controller initialised: it sets the
// category, fixes the route and activates the session, and takes the session's interruptions while it holds
// it. Playing a new sound stops and replaces the previous one. Main thread only.
class AQSoundPlayer : public AudioSessionListenerDelegate {
public:
    // Posted, with the player as its object, each time the player takes the audio session's interruptions.
    static constexpr const char* kInterruptionListenerChangedNotification = "AQInterruptionListenerChanged";

    AQSoundPlayer();
    // Gives the session back only while it still holds it: a controller that has taken the session since
    // keeps it active and keeps its interruptions.
    ~AQSoundPlayer() override;
    AQSoundPlayer(const AQSoundPlayer&) = delete;
    AQSoundPlayer& operator=(const AQSoundPlayer&) = delete;

    // Stops what plays and starts the file from its beginning; `volume` from 0 to 1.
    void playSoundFromFile(const std::string& path, float volume = 1.0f);
    // From the beginning, or with `resume` from where the sound stopped or paused. Nothing plays when the
    // session cannot be activated.
    void startPlayQueue(bool resume);
    void pausePlayQueue();
    void stopPlayQueue();
    // Resumes a paused sound, stops a playing one, starts a stopped one from its beginning.
    void playToggle();
    void setQueueVolume(float volume);

    // Activating makes this player the session's interruption delegate. Deactivating gives the session up
    // only while this player is still its delegate; otherwise the session and its delegate stay as they are.
    platform::OSStatus activateAudioSession(bool active);
    void asInterruptionListener(uint32_t state) override;

    // A name inside the Documents folder.
    static std::string dataFilePath(const std::string& name);

    AQPlayer* player() const { return m_player.get(); }
    bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    void setPlaybackWasInterrupted(bool interrupted) { m_playbackWasInterrupted = interrupted; }
    bool playbackWasPaused() const { return m_playbackWasPaused; }
    // This player activated the session and it stayed active.
    bool audioSessionActive() const { return m_audioSessionActive; }

private:
    void initAudio();

    std::unique_ptr<AQPlayer> m_player;
    bool m_playbackWasInterrupted = false;
    bool m_playbackWasPaused = false;
    bool m_audioSessionActive = false;
};
