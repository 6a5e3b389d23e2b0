#include "Classes/Scenes/MimbletViewController.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/SpeakHereController.h"
#include "Classes/Engine/TalkAnimation.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

#include <cstdio>
#include <mutex>

namespace {

const char* const kCheckIfDoneRecording = "checkIfDoneRecording";
const char* const kCheckIfDonePlaying = "checkIfDonePlaying";
const char* const kResumeListeningFlag = "resumeListeningFlag";
const char* const kStartRecordingAfterInt = "startRecordingAfterInt";
const char* const kAppLoop = "appLoop";
const char* const kPlaybackQueueStarted = "playbackQueueStarted";

platform::RunLoop& mainLoop() { return platform::RunLoop::main(); }

} // namespace

MimbletViewController::MimbletViewController() = default;

MimbletViewController::~MimbletViewController()
{
    mainLoop().cancelAll(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The animations outlive the scene only in their other owners' hands: they must not call it back.
    auto forget = [this](const std::shared_ptr<SoundAnimation>& animation) {
        if (animation && animation->delegate() == this)
            animation->setDelegate(nullptr);
    };
    for (const auto& animation : m_animations)
        forget(animation);
    forget(m_talkAnimation);
    forget(m_listeningAnim);
    forget(m_recAnimation);
    if (m_audioController) {
        if (m_audioController->delegate() == this)
            m_audioController->setDelegate(nullptr);
        // Capture stops before the talk animation it feeds goes away, and the talk animation, which
        // others may keep, stops using the lock of the processor that goes with it.
        m_audioController.reset();
        if (m_talkAnimation)
            m_talkAnimation->setLock(nullptr);
    }
}

// ---- Building

void MimbletViewController::initViews()
{
    if (m_myAnimatedView)
        return;
    m_randomAnimationDelay = 1.0f;
    initCharacterViews();
    bool firstBuild = !m_audioController;
    if (firstBuild)
        m_animationsPaused = true;

    platform::Rect screen = platform::Screen::main().isTablet() ? platform::Rect(0, 0, 768, 1024)
                                                                 : platform::Rect(0, 0, 320, 480);
    m_myAnimatedView = std::make_shared<platform::ImageView>(screen);
    m_myAnimatedView->setUserInteractionEnabled(true);
    m_myAnimatedView->setMultipleTouchEnabled(true);
    m_myAnimatedView->setContentMode(platform::ContentMode::AspectFit);
    m_myAnimatedView->setImage(SoundAnimation::animationStartImage());

    if (firstBuild) {
        m_audioController = std::make_unique<SpeakHereController>();
        SoundProcessing* processor = m_audioController->recorder()->GetSoundProcessing();
        if (m_talkAnimation)
            m_talkAnimation->setLock(&processor->GetLock());
        processor->SetTalkAnimation(m_talkAnimation.get());
        m_audioController->setDelegate(this);
        platform::NotificationCenter::defaultCenter().addObserver(this, kPlaybackQueueStarted,
            [this](const platform::Notification& notification) { playbackQueueStarted(notification); });
        resumeAnimations();
    }

    std::shared_ptr<platform::View> root = view();
    root->addSubview(m_myAnimatedView);
    root->sendSubviewToBack(m_myAnimatedView.get());
}

void MimbletViewController::loadAnimations()
{
    if (!m_animationsLoaded) {
        m_animationsLoaded = true;
        m_animations.reserve(10);
        loadCharacterAnimations();
        for (const auto& animation : m_animations)
            animation->setDelegate(this);
    }
    if (m_backgroundImage)
        m_backgroundImage->setImage(SoundAnimation::animationStartImage());
    resetIdleAnimationTimer(false);
}

void MimbletViewController::addAnimation(std::shared_ptr<SoundAnimation> animation)
{
    if (!animation)
        return;
    animation->setDelegate(this);
    m_animations.push_back(std::move(animation));
}

void MimbletViewController::setTalkAnimation(std::shared_ptr<TalkAnimation> animation)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (m_talkAnimation && current == m_talkAnimation) {
        m_talkAnimation->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    if (animation == m_talkAnimation)
        return;
    if (m_audioController) {
        // The processor keeps only a plain pointer: it must never be left with one that is released.
        SoundProcessing* processor = m_audioController->recorder()->GetSoundProcessing();
        if (animation)
            animation->setLock(&processor->GetLock());
        processor->SetTalkAnimation(animation.get());
        if (m_talkAnimation)
            m_talkAnimation->setLock(nullptr);
    }
    m_talkAnimation = std::move(animation);
}

void MimbletViewController::setRecAnimation(std::shared_ptr<RecordingAnimation> animation)
{
    if (animation)
        animation->setDelegate(this);
    m_recAnimation = std::move(animation);
}

void MimbletViewController::setListeningAnim(std::shared_ptr<SoundAnimation> animation)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (m_listeningAnim && current == m_listeningAnim) {
        m_listeningAnim->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    m_listeningAnim = std::move(animation);
}

// ---- The listen-talk cycle

bool MimbletViewController::isCaptureRunning() const
{
    return m_audioController && m_audioController->recorder()->IsRunning();
}

bool MimbletViewController::hasSoundFileNames(const SoundAnimation* animation)
{
    return animation && animation->soundFilenames() && !animation->soundFilenames()->empty();
}

void MimbletViewController::schedulePoll(Poll poll)
{
    // Exactly one poll is pending while the cycle runs, however the cycle was restarted.
    cancelRecordingLoop();
    if (poll == Poll::Playing)
        mainLoop().performAfter(this, kCheckIfDonePlaying, kPollInterval, [this] { checkIfDonePlaying(); });
    else
        mainLoop().performAfter(this, kCheckIfDoneRecording, kPollInterval, [this] { checkIfDoneRecording(); });
}

void MimbletViewController::record()
{
    if (m_animationsPaused || !m_audioController)
        return;
    if (!isCaptureRunning() && !m_audioController->audioInputAvailable())
        return;
    m_audioController->record();
    std::shared_ptr<SoundAnimation> current = currAnimation();
    bool allow = !(current && hasSoundFileNames(current.get()) && !current->animationPaused());
    setShouldListenFlag(allow);
    if (isCaptureRunning()) {
        appLoop();
        checkIfDoneRecording();
    }
    updateStatus();
}

void MimbletViewController::checkIfDoneRecording()
{
    if (m_animationsPaused)
        return;
    if (isCaptureRunning()) {
        AQRecorder* recorder = m_audioController->recorder();
        SoundProcessing* processor = recorder->GetSoundProcessing();
        // Dropped speech counts until the processor has really cleared it (it does so on the next
        // buffer it is given, which may be a while when input is ignored).
        if (m_droppedSpeechPending && !processor->IsSpeechStarted())
            m_droppedSpeechPending = false;
        std::shared_ptr<SoundAnimation> current = currAnimation();
        if (!m_droppedSpeechPending && processor->IsSpeechStarted() && !processor->IsSpeechEnded()
            && current != m_listeningAnim && current != m_talkAnimation) {
            playListenAnimation();
        }
        Poll next = Poll::Capture;
        if (recorder->IsTalkBufferReady()) {
            AnimRecording::sharedRecording().markListeningStop();
            if (playTalkAnimation())
                next = Poll::Playing;
            else
                signalClearSoundProcessingBuffer();
        }
        schedulePoll(next);
    }
    updateStatus();
}

bool MimbletViewController::playListenAnimation()
{
    if (!m_listeningAnim || !canPlayAnimation(m_listeningAnim.get()))
        return false;
    playAnimation(m_listeningAnim);
    resetIdleTimer();
    AnimRecording::sharedRecording().markListeningStart();
    return true;
}

bool MimbletViewController::playTalkAnimation()
{
    if (m_animationsPaused)
        return false;
    stopPlayingAudio();
    if (!isCaptureRunning())
        return false;
    m_audioController->record();
    m_audioController->setupPlayerWithRecordBuffer();
    playAnimation(m_talkAnimation);
    m_audioController->play();
    return true;
}

void MimbletViewController::checkIfDonePlaying()
{
    if (!m_audioController)
        return;
    if (m_audioController->player()->WasQueueStarted()) {
        schedulePoll(Poll::Playing);
    } else {
        std::shared_ptr<SoundAnimation> current = currAnimation();
        if (m_talkAnimation) {
            m_talkAnimation->setAnimationPaused(true);
            m_talkAnimation->resetAnimation();
        }
        resetIdleAnimationTimer(false);
        if (m_talkAnimation && current == m_talkAnimation && !characterTalkDidFinish()) {
            schedulePoll(Poll::Playing);
            return;
        }
        if (!isCaptureRunning())
            record();
    }
    updateStatus();
}

void MimbletViewController::checkForListeningAnimationInteruption(SoundAnimation* next)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (!current || current != m_listeningAnim)
        return;
    AnimRecording::sharedRecording().markListeningStop();
    if (next != m_listeningAnim.get() && isCaptureRunning()) {
        record();
        mainLoop().performAfter(this, kStartRecordingAfterInt, kRestartCaptureDelay, [this] { startRecordingAfterInt(); });
    }
}

void MimbletViewController::startRecordingAfterInt()
{
    if (!isCaptureRunning() && !m_animationsPaused)
        record();
}

void MimbletViewController::setShouldListenFlag(bool allow)
{
    mainLoop().cancelPrevious(this, kResumeListeningFlag);
    m_shouldListenFlag = allow;
    if (allow) {
        mainLoop().performAfter(this, kResumeListeningFlag, kResumeListeningDelay, [this] { resumeListeningFlag(); });
        return;
    }
    if (m_audioController)
        m_audioController->recorder()->SetIgnoreInput(true);
    clearSoundProcesingBuffer();
}

void MimbletViewController::stopListening(bool stop) { setShouldListenFlag(!stop); }

void MimbletViewController::resumeListeningFlag()
{
    if (m_animationsPaused || !m_audioController)
        return;
    m_audioController->recorder()->SetIgnoreInput(false);
}

void MimbletViewController::clearSoundProcesingBuffer() { signalClearSoundProcessingBuffer(); }

void MimbletViewController::signalClearSoundProcessingBuffer()
{
    if (!m_audioController)
        return;
    AQRecorder* recorder = m_audioController->recorder();
    SoundProcessing* processor = recorder->GetSoundProcessing();
    {
        // Under the lock of the capture callback: a reply it is just marking ready is either dropped
        // here or never marked, so dropped speech is never played later.
        std::lock_guard guard(processor->GetLock());
        processor->RequestClear();
        recorder->SetTalkBufferReady(false);
        processor->SetSpeechEnded(false);
        recorder->SetTalkBufferReady(false);
    }
    m_droppedSpeechPending = true;
}

void MimbletViewController::stopPlayingAudio()
{
    if (!m_audioController || !m_audioController->player()->WasQueueStarted())
        return;
    m_audioController->stopPlayQueue();
    AnimRecording::sharedRecording().clearAudioBufferFromRecordingTime(false);
}

void MimbletViewController::play()
{
    if (m_audioController)
        m_audioController->play();
    updateStatus();
}

void MimbletViewController::setSoundMode(int32_t mode)
{
    if (m_audioController)
        m_audioController->recorder()->GetSoundProcessing()->SetSoundMode(mode);
}

void MimbletViewController::updateStatus()
{
    std::string text = "...";
    if (m_audioController) {
        AQRecorder* recorder = m_audioController->recorder();
        if (recorder->IsRunning() && !recorder->IsIgnoringInput())
            text = "Listening...";
        else if (m_audioController->player()->IsRunning())
            text = "Playing...";
        SoundProcessing::PitchStatus pitch = recorder->GetSoundProcessing()->GetPitchStatus();
        char values[64];
        std::snprintf(values, sizeof values, " (PD=%d,PS=%.1f)", pitch.detectedPitch, double(pitch.pitchSemiTones));
        text += values;
    }
    m_statusText = text;
    if (m_lblStatus)
        m_lblStatus->setText(m_statusText);
}

void MimbletViewController::setIdleTimerDisabled(bool disabled)
{
    if (platform::Application* application = platform::Application::shared())
        application->setIdleTimerDisabled(disabled);
}

void MimbletViewController::resetIdleTimer()
{
    // Toggling the flag restarts the screen's auto-lock countdown.
    setIdleTimerDisabled(true);
    setIdleTimerDisabled(false);
}

void MimbletViewController::startAudioRecording()
{
    if (isCaptureRunning()) {
        signalClearSoundProcessingBuffer();
        checkIfDoneRecording();
    } else {
        record();
    }
}

void MimbletViewController::stopAudioRecording()
{
    cancelRecordingLoop();
    mainLoop().cancelPrevious(this, kStartRecordingAfterInt);
    if (isCaptureRunning())
        m_audioController->stopRecord();
}

void MimbletViewController::startRecordingLoop()
{
    cancelRecordingLoop();
    checkIfDoneRecording();
}

void MimbletViewController::cancelRecordingLoop()
{
    mainLoop().cancelPrevious(this, kCheckIfDoneRecording);
    mainLoop().cancelPrevious(this, kCheckIfDonePlaying);
}

bool MimbletViewController::didDetectTalk() const
{
    return m_audioController && m_audioController->recorder()->GetSoundProcessing()->IsSpeechStarted();
}

// ---- The animation gate

bool MimbletViewController::canPlayAnimation(SoundAnimation* animation)
{
    if (!m_audioController)
        return false;
    std::shared_ptr<SoundAnimation> current = currAnimation();
    bool voiceAnimation = animation && (animation == m_talkAnimation.get() || animation == m_listeningAnim.get());
    if (voiceAnimation && current && !current->animationPaused() && hasSoundFileNames(current.get())) {
        // The character is busy with a sound of its own: what was said meanwhile is dropped.
        signalClearSoundProcessingBuffer();
        return false;
    }
    if (!canPlayCharacterAnimation(animation))
        return false;
    if (current && current == m_recAnimation)
        return current->animationPaused();
    return true;
}

void MimbletViewController::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    if (!canPlayAnimation(animation.get()))
        return;
    std::shared_ptr<SoundAnimation> chosen = playCharacterAnimation(animation);
    if (!chosen)
        return;
    bool hasSound = hasSoundFileNames(chosen.get());
    bool mayListen = shouldListenDuringAnimation(chosen.get());
    stopPlayingAudio();
    checkForListeningAnimationInteruption(chosen.get());
    if (shouldResetIdleAnimationTimer(chosen.get()))
        resetIdleAnimationTimer(false);
    stopListening(hasSound || !mayListen);
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    m_currAnimation = chosen;
    chosen->play(m_myAnimatedView.get());
    updateStatus();
    updateGlassVisible();
}

// ---- The idle loop

void MimbletViewController::scheduleAppLoop()
{
    mainLoop().cancelPrevious(this, kAppLoop);
    mainLoop().performAfter(this, kAppLoop, double(m_randomAnimationDelay), [this] { appLoop(); });
}

void MimbletViewController::appLoop()
{
    if (m_animationsPaused)
        return;
    if (m_audioController && m_audioController->player()->IsRunning())
        return;
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (current && !current->animationPaused())
        return;
    playRandomAnimation();
}

void MimbletViewController::playRandomAnimation() { playCharacterRandomAnimation(resetIdleAnimationTimer(true)); }

bool MimbletViewController::resetIdleAnimationTimer(bool keep)
{
    double now = platform::Clock::monotonic();
    bool elapsed = now - m_idleAnimTime > double(m_idleNextInterval);
    if (!keep) {
        m_idleAnimTime = now;
        // A scene without a variable part gets a fixed interval.
        uint32_t variable = m_randomAnimationDelayVariableTime > 0 ? uint32_t(m_randomAnimationDelayVariableTime) : 0;
        m_idleNextInterval = m_randomAnimationDelayAddedTime
            + (variable > 0 ? int32_t(platform::random32() % variable) : 0);
    }
    return elapsed;
}

// ---- Pause and resume

void MimbletViewController::pauseAnimations(bool deactivate)
{
    setIdleTimerDisabled(false);
    m_animationsPaused = true;
    if (m_audioController) {
        stopPlayingAudio();
        if (isCaptureRunning())
            m_audioController->stopRecord();
    }
    mainLoop().cancelAll(this);
    pauseCharacterAnimations();
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    m_currAnimation.reset();
    if (deactivate && m_audioController)
        m_audioController->activateAudioSession(false);
}

void MimbletViewController::resumeAnimations()
{
    if (m_didAppResignActive) {
        m_animationsPausedBeforeSleep = false;
        return;
    }
    AnimRecording::sharedRecording().reInitForNewRecording();
    setIdleTimerDisabled(false);
    m_animationsPaused = false;
    if (m_audioController) {
        m_audioController->setCorrectSessionType(false);
        if (!isCaptureRunning())
            record();
    }
    appLoop();
    updateStatus();
    resumeCharacterAnimations();
}

// ---- The animations' delegate

void MimbletViewController::animationDidFinish(SoundAnimation* animation)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (!current || !current->animationPaused())
        return;
    bool showStartImage = characterAnimationDidFinish(animation);
    // The character's scene went on with another animation (or this one again): its end is handled.
    if (currAnimation() != current || !current->animationPaused())
        return;
    if (shouldStopPlayingAudioAfterAnimation(animation))
        stopPlayingAudio();
    bool isReplay = animation && animation == m_recAnimation.get();
    if (!dynamic_cast<RecordingAnimation*>(animation) && showStartImage) {
        if (m_myAnimatedView)
            m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        AnimRecording::sharedRecording().addImage(SoundAnimation::animationStartImagePath());
    }
    if (isReplay) {
        stopAnimationReplay();
        return;
    }
    updateGlassVisible();
    if (!m_shouldListenFlag)
        setShouldListenFlag(true);
    scheduleAppLoop();
}

bool MimbletViewController::animationPlaySound(const std::string& path)
{
    if (!m_audioController)
        return false;
    if (m_talkAnimation)
        m_talkAnimation->setAnimationPaused(true);
    AQPlayer* player = m_audioController->player();
    if (player->IsRunning())
        play();
    player->DisposeQueue(true);
    player->CreateQueueForFile(path);
    play();
    return player->WasQueueStarted();
}

bool MimbletViewController::animationIsAudioPlaying()
{
    return m_audioController && m_audioController->player()->IsRunning();
}

bool MimbletViewController::animationIsAudioFinishingStage()
{
    return m_audioController && !m_audioController->player()->IsLooping();
}

void MimbletViewController::playbackQueueStarted(const platform::Notification& notification)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (!current || !current->waitingForSoundSync())
        return;
    if (const double* seconds = notification.objectAs<double>())
        current->doSoundSyncWithTimeInterval(*seconds);
    else if (const platform::Date* date = notification.objectAs<platform::Date>())
        current->doSoundSyncWithTimeInterval(date->seconds);
}

void MimbletViewController::audioInputChanged(SpeakHereController* controller)
{
    (void)controller;
    if (m_animationsPaused || !m_audioController)
        return;
    bool capturing = isCaptureRunning();
    if (m_audioController->audioInputAvailable()) {
        if (!capturing && !m_audioController->player()->IsRunning())
            record();
    } else if (capturing) {
        record();
    }
}
