/*
 * Wraps one AQPlayer for plain sound playback and ties it to the shared audio session. Activating
 * the session makes this object the AudioSessionListener's delegate, so interruptions come to
 * asInterruptionListener, which posts a stop when one begins during playback and resumes the queue
 * when it ends. Each successful start posts the resumed notification with this object, and
 * deactivation gives the session up only if this object still holds it.
 */
#include "Classes/Engine/AQSoundPlayer.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"

using platform::AudioSession;

AQSoundPlayer::AQSoundPlayer() { initAudio(); }

AQSoundPlayer::~AQSoundPlayer()
{
    // The player goes first, so no queue is left playing once the session is let go.
    m_player.reset();
    if (m_audioSessionActive)
        activateAudioSession(false);
    // Whatever happened above, no interruption may reach a player that is gone.
    if (AudioSessionListener::sharedListener().delegate() == this)
        AudioSessionListener::setDelegate(nullptr);
}

void AQSoundPlayer::initAudio()
{
    m_audioSessionActive = false;
    m_player = std::make_unique<AQPlayer>();
    AudioSessionListener::setCorrectSessionType(false);
    AudioSessionListener::fixAudioRouteIfNeeded();
    // m_audioSessionActive is cleared just before, so the activation decides its value.
    activateAudioSession(true);
    m_playbackWasInterrupted = false;
    m_playbackWasPaused = false;
}

void AQSoundPlayer::playSoundFromFile(const std::string& path, float volume)
{
    if (m_player->IsRunning())
        stopPlayQueue();
    // Disposed whether or not it was running, so no earlier file stays open when the new one is
    // opened.
    m_player->DisposeQueue(true);
    m_player->CreateQueueForFile(path);
    m_player->SetQueueVolume(volume);
    startPlayQueue(false);
}

void AQSoundPlayer::startPlayQueue(bool resume)
{
    // Activation is retried here; if it still fails, nothing plays.
    if (!m_audioSessionActive) {
        activateAudioSession(true);
        if (!m_audioSessionActive)
            return;
    }
    m_playbackWasPaused = false;
    platform::OSStatus status = m_player->StartQueue(resume);
    if (status != 0) {
        platform::log("ERROR STARTING AUDIO QUEUE! %d\n", int(status));
        return;
    }
    // Posted only after a start that succeeded.
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueResumedNotification, this);
}

void AQSoundPlayer::pausePlayQueue()
{
    if (!m_player->IsRunning())
        return;
    // The pause flag is set even though PauseQueue's status is not checked; playToggle then
    // resumes instead of stopping.
    m_player->PauseQueue();
    m_playbackWasPaused = true;
}

void AQSoundPlayer::stopPlayQueue()
{
    if (m_player->IsRunning())
        m_player->StopQueue();
    // Disposed even when not running, closing the file, so the next start begins on a fresh queue.
    m_player->DisposeQueue(true);
    m_playbackWasPaused = false;
}

void AQSoundPlayer::playToggle()
{
    if (!m_player->IsRunning()) {
        startPlayQueue(false);
        return;
    }
    // A running, paused player resumes; a running one that was not paused stops.
    if (m_playbackWasPaused)
        startPlayQueue(true);
    else
        stopPlayQueue();
}

void AQSoundPlayer::setQueueVolume(float volume) { m_player->SetQueueVolume(volume); }

platform::OSStatus AQSoundPlayer::activateAudioSession(bool active)
{
    if (!active && AudioSessionListener::sharedListener().delegate() != this) {
        // Another controller activated the session since: it is theirs now, active and listening.
        m_audioSessionActive = false;
        return 0;
    }
    // The delegate is set before the session call, so interruptions reach this object as soon as
    // the session is active.
    AudioSessionListener::setDelegate(active ? this : nullptr);
    platform::OSStatus status = AudioSession::shared().setActive(active);
    if (status != 0) {
        platform::log("AQSoundPlayer: the audio session could not be %s: %d\n", active ? "activated" : "deactivated",
            int(status));
        // On failure the flag keeps the opposite of what was asked, the state before the call.
        m_audioSessionActive = !active;
        return status;
    }
    m_audioSessionActive = active;
    if (active)
        platform::NotificationCenter::defaultCenter().post(kInterruptionListenerChangedNotification, this);
    return status;
}

void AQSoundPlayer::asInterruptionListener(uint32_t state)
{
    if (state == AudioSession::kBeginInterruption) {
        // Only playback that was running when the interruption began is marked for a resume.
        if (m_player->IsRunning()) {
            platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStoppedNotification, this);
            m_playbackWasInterrupted = true;
        }
    } else if (state == AudioSession::kEndInterruption && m_playbackWasInterrupted) {
        // A resume from where the sound was, and the mark is cleared whatever StartQueue returns.
        m_player->StartQueue(true);
        m_playbackWasInterrupted = false;
    }
}

std::string AQSoundPlayer::dataFilePath(const std::string& name) { return platform::Paths::documentsPath(name); }
