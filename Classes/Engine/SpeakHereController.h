#pragma once

#include "Classes/Engine/AudioSessionListenerDelegate.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/AudioTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AQPlayer;
class AQRecorder;
class SpeakHereControllerDelegate;

// The base scene's voice engine: sets up the audio session, owns the capture queue and the playback
// queue of the listen-talk cycle, and takes the session's interruptions, route and input changes.
// Main thread only.
class SpeakHereController : public AudioSessionListenerDelegate {
public:
    SpeakHereController();
    ~SpeakHereController() override;
    SpeakHereController(const SpeakHereController&) = delete;
    SpeakHereController& operator=(const SpeakHereController&) = delete;

    // Toggles capture.
    void record();
    void stopRecord();
    // A playback queue over the voice processor's reply.
    void setupPlayerWithRecordBuffer();
    // Plays the reply, or stops it when it plays.
    void play();
    void stopPlayQueue();
    void pausePlayQueue();

    void setCorrectSessionType(bool forcePlayAndRecord);
    platform::OSStatus activateAudioSession(bool active);
    void asInterruptionListener(uint32_t state) override;
    void setSilenceListeningTimeFromSettings();
    void setFileDescriptionForFormat(const platform::AudioStreamDescription& format, const std::string& name);

    // A name inside the Documents folder.
    static std::string dataFilePath(const std::string& fileName);

    AQRecorder* recorder() const { return m_recorder.get(); }
    AQPlayer* player() const { return m_player.get(); }
    bool audioInputAvailable() const { return m_audioInputAvailable; }
    void setAudioInputAvailable(bool available) { m_audioInputAvailable = available; }
    bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    void setPlaybackWasInterrupted(bool interrupted) { m_playbackWasInterrupted = interrupted; }
    SpeakHereControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(SpeakHereControllerDelegate* delegate) { m_delegate = delegate; }
    // The capture format as text, "(1 ch. lpcm @ 11025 Hz)".
    const std::string& fileDescription() const { return m_fileDescription; }

    // Registered with the audio session.
    static void interruptionListener(void* userData, uint32_t state);
    static void propListener(void* userData, platform::AudioSession::Property property, uint32_t dataSize,
        const void* data);

private:
    void initAudio();

    std::unique_ptr<AQPlayer> m_player;
    std::unique_ptr<AQRecorder> m_recorder;
    bool m_playbackWasInterrupted = false;
    bool m_playbackWasPaused = false;
    bool m_audioInputAvailable = false;
    SpeakHereControllerDelegate* m_delegate = nullptr;
    std::string m_fileDescription;
    bool m_listensToSession = false;
};

// A four-character code as text, most significant byte first; a byte that is not printable, or a
// backslash, is written as \xNN. `buffer` holds at least 17 bytes; answers it.
char* OSTypeToStr(char* buffer, size_t size, uint32_t code);
