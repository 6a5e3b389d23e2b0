#include "Classes/Engine/SpeakHereController.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Engine/SpeakHereControllerDelegate.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cctype>
#include <cstdio>
#include <cstring>

using platform::AudioSession;

char* OSTypeToStr(char* buffer, size_t size, uint32_t code)
{
    if (!buffer || size == 0)
        return buffer;
    size_t at = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char byte = static_cast<unsigned char>((code >> shift) & 0xff);
        char piece[5];
        if (std::isprint(byte) && byte != '\\')
            std::snprintf(piece, sizeof piece, "%c", byte);
        else
            std::snprintf(piece, sizeof piece, "\\x%02x", byte);
        size_t length = std::strlen(piece);
        if (at + length >= size)
            break;
        std::memcpy(buffer + at, piece, length);
        at += length;
    }
    buffer[at] = '\0';
    return buffer;
}

SpeakHereController::SpeakHereController() { initAudio(); }

SpeakHereController::~SpeakHereController()
{
    // Nothing of the session may call back into a controller that is gone.
    if (AudioSessionListener::sharedListener().delegate() == this)
        AudioSessionListener::setDelegate(nullptr);
    if (m_listensToSession) {
        AudioSession::shared().removePropertyListener(AudioSession::Property::AudioRouteChange, this);
        AudioSession::shared().removePropertyListener(AudioSession::Property::AudioInputAvailable, this);
    }
    m_player.reset();
    m_recorder.reset();
}

void SpeakHereController::initAudio()
{
    m_recorder = std::make_unique<AQRecorder>();
    m_player = std::make_unique<AQPlayer>();
    setSilenceListeningTimeFromSettings();

    AudioSession& session = AudioSession::shared();
    platform::OSStatus status = session.initialize(nullptr, &SpeakHereController::interruptionListener, this);
    if (status != 0) {
        platform::log("ERROR INITIALIZING AUDIO SESSION! %d\n", int(status));
    } else {
        setCorrectSessionType(false);
        AudioSessionListener::fixAudioRouteIfNeeded();

        status = session.addPropertyListener(AudioSession::Property::AudioRouteChange,
            &SpeakHereController::propListener, this);
        if (status != 0)
            platform::log("ERROR ADDING AUDIO SESSION PROP LISTENER! %d\n", int(status));

        uint32_t inputAvailable = 0;
        status = session.getAudioInputAvailable(inputAvailable);
        if (status != 0) {
            platform::log("ERROR GETTING INPUT AVAILABILITY! %d\n", int(status));
            inputAvailable = 0;
        }
        m_audioInputAvailable = inputAvailable != 0;
        status = session.addPropertyListener(AudioSession::Property::AudioInputAvailable,
            &SpeakHereController::propListener, this);
        if (status != 0)
            platform::log("ERROR ADDING AUDIO SESSION PROP LISTENER! %d\n", int(status));
        m_listensToSession = true;

        activateAudioSession(true);
    }

    m_playbackWasInterrupted = false;
    m_playbackWasPaused = false;
}

void SpeakHereController::record()
{
    if (m_recorder->IsRunning()) {
        stopRecord();
        return;
    }
    // Capture only feeds the voice processor; nothing is written to this file.
    m_recorder->StartRecord(dataFilePath("recordedFile.caf"));
    setFileDescriptionForFormat(m_recorder->RecordFormat(), "Recorded File");
}

void SpeakHereController::stopRecord() { m_recorder->StopRecord(); }

void SpeakHereController::setupPlayerWithRecordBuffer()
{
    m_player->DisposeQueue(true);
    m_player->CreateQueueForSoundProcessingBuffer(m_recorder->GetSoundProcessing(), m_recorder->RecordFormat());
}

void SpeakHereController::play()
{
    if (m_player->IsRunning()) {
        if (!m_playbackWasPaused) {
            stopPlayQueue();
            return;
        }
        if (m_player->StartQueue(true) != 0)
            return;
        m_playbackWasPaused = false;
    } else {
        activateAudioSession(true);
        platform::OSStatus status = m_player->StartQueue(false);
        if (status != 0) {
            platform::log("ERROR STARTING AUDIO QUEUE! %d\n", int(status));
            return;
        }
    }
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueResumedNotification, this);
}

void SpeakHereController::stopPlayQueue()
{
    if (m_player->IsRunning())
        m_player->StopQueue();
    m_player->DisposeQueue(true);
    m_playbackWasPaused = false;
}

void SpeakHereController::pausePlayQueue()
{
    m_player->PauseQueue();
    m_playbackWasPaused = true;
}

void SpeakHereController::setCorrectSessionType(bool forcePlayAndRecord)
{
    AudioSessionListener::setCorrectSessionType(forcePlayAndRecord);
    activateAudioSession(true);
}

platform::OSStatus SpeakHereController::activateAudioSession(bool active)
{
    AudioSessionListener::setDelegate(active ? this : nullptr);
    return AudioSession::shared().setActive(active);
}

void SpeakHereController::asInterruptionListener(uint32_t state)
{
    if (state == AudioSession::kBeginInterruption) {
        if (m_recorder->IsRunning()) {
            stopRecord();
        } else if (m_player->IsRunning()) {
            platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStoppedNotification, this);
            m_playbackWasInterrupted = true;
        }
    } else if (state == AudioSession::kEndInterruption) {
        // The session is reactivated by the scene when it resumes.
        if (m_playbackWasInterrupted) {
            m_player->StartQueue(true);
            platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueResumedNotification, this);
            m_playbackWasInterrupted = false;
        }
    }
}

void SpeakHereController::setSilenceListeningTimeFromSettings()
{
    bool longer = platform::UserDefaults::standard().boolForKey("longer_silence_listen");
    m_recorder->GetSoundProcessing()->SetSilenceListeningTime(longer);
}

void SpeakHereController::setFileDescriptionForFormat(const platform::AudioStreamDescription& format,
    const std::string&)
{
    char formatID[20];
    OSTypeToStr(formatID, sizeof formatID, format.formatID);
    char text[96];
    std::snprintf(text, sizeof text, "(%d ch. %s @ %g Hz)", int(format.channelsPerFrame), formatID, format.sampleRate);
    m_fileDescription = text;
}

std::string SpeakHereController::dataFilePath(const std::string& fileName)
{
    return platform::Paths::documentsPath(fileName);
}

void SpeakHereController::interruptionListener(void*, uint32_t state) { AudioSessionListener::callDelegate(state); }

void SpeakHereController::propListener(void* userData, AudioSession::Property property, uint32_t dataSize,
    const void* data)
{
    auto* controller = static_cast<SpeakHereController*>(userData);
    if (property == AudioSession::Property::AudioRouteChange) {
        AudioSessionListener::fixAudioRouteIfNeeded();
    } else if (property == AudioSession::Property::AudioInputAvailable && dataSize == sizeof(uint32_t) && data) {
        uint32_t available = 0;
        std::memcpy(&available, data, sizeof available);
        controller->setAudioInputAvailable(available != 0);
        controller->setCorrectSessionType(false);
        if (SpeakHereControllerDelegate* delegate = controller->delegate())
            delegate->audioInputChanged(controller);
    }
}
