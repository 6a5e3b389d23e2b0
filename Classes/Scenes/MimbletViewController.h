#pragma once

#include "Classes/Engine/SoundAnimationDelegate.h"
#include "Classes/Engine/SpeakHereControllerDelegate.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ImageView;
class Label;
class Notification;
class Touch;
}
class RecordingAnimation;
class SoundAnimation;
class SpeakHereController;
class TalkAnimation;
class TouchS;

// The base scene of a talking character. It owns the voice controller and the full-screen view every
// animation plays into, and runs the listen-talk cycle on the main run loop: while capture runs it polls
// the recorder every 0.1 s (the listening pose at speech start, the reply with the talk animation once
// the processed voice is ready), while the reply plays it polls the player every 0.1 s and then listens
// again. Every animation goes through one gate (`playAnimation`), which decides whether the character may
// listen meanwhile; the end of each animation schedules an idle step. What is particular to a character
// is left to the template operations (the protected virtual functions), which a product scene overrides.
//
// Main thread only. The capture thread shares only the recorder's and the processor's atomic flags and
// the processor's lock, which the scene takes around dropping captured speech (never while it stops
// capture).
class MimbletViewController : public platform::ViewController,
                              public SoundAnimationDelegate,
                              public SpeakHereControllerDelegate {
public:
    static constexpr double kPollInterval = 0.1;
    static constexpr double kResumeListeningDelay = 0.3;
    static constexpr double kRestartCaptureDelay = 2.0;

    MimbletViewController();
    ~MimbletViewController() override;

    // Building. `initViews` makes the animation view and, the first time, the voice controller, and
    // starts the cycle; it does nothing once the animation view exists.
    virtual void initViews();
    void loadAnimations();

    // The listen-talk cycle.
    void record();
    void checkIfDoneRecording();
    bool playListenAnimation();
    virtual bool playTalkAnimation();
    void checkIfDonePlaying();
    void checkForListeningAnimationInteruption(SoundAnimation* next);
    void startRecordingAfterInt();
    bool shouldListenFlag() const { return m_shouldListenFlag; }
    void setShouldListenFlag(bool allow);
    void stopListening(bool stop);
    void resumeListeningFlag();
    void clearSoundProcesingBuffer();
    void signalClearSoundProcessingBuffer();
    void stopPlayingAudio();
    void play();
    void setSoundMode(int32_t mode);
    void updateStatus();
    void resetIdleTimer();
    // Kept for completeness of the cycle's interface; the cycle itself does not use them.
    void startAudioRecording();
    void stopAudioRecording();
    void startRecordingLoop();
    void cancelRecordingLoop();
    bool didDetectTalk() const;

    // The animation gate.
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation);
    bool canPlayAnimation(SoundAnimation* animation);

    // The idle loop.
    void scheduleAppLoop();
    void appLoop();
    void playRandomAnimation();
    // Whether the idle interval had run out; unless `keep`, a new one starts now.
    bool resetIdleAnimationTimer(bool keep);

    // Pause and resume.
    void pauseAnimations() { pauseAnimations(true); }
    // `deactivate` also deactivates the audio session.
    virtual void pauseAnimations(bool deactivate);
    void resumeAnimations();

    // What the animations ask of their owner.
    void animationDidFinish(SoundAnimation* animation) override;
    bool animationPlaySound(const std::string& path) override;
    bool animationIsAudioPlaying() override;
    bool animationIsAudioFinishingStage() override;
    // The player's queue really started (object: its start time in seconds).
    void playbackQueueStarted(const platform::Notification& notification);
    // The voice controller's input changed (a microphone came or went).
    void audioInputChanged(SpeakHereController* controller) override;

    // The character's animations.
    const std::shared_ptr<TalkAnimation>& talkAnimation() const { return m_talkAnimation; }
    void setTalkAnimation(std::shared_ptr<TalkAnimation> animation);
    const std::shared_ptr<SoundAnimation>& listeningAnim() const { return m_listeningAnim; }
    void setListeningAnim(std::shared_ptr<SoundAnimation> animation);
    // The replay of the last recording; made by the character's scene.
    const std::shared_ptr<RecordingAnimation>& recAnimation() const { return m_recAnimation; }
    void setRecAnimation(std::shared_ptr<RecordingAnimation> animation);
    const std::vector<std::shared_ptr<SoundAnimation>>& animations() const { return m_animations; }
    // The animation on screen now; null after a pause.
    std::shared_ptr<SoundAnimation> currAnimation() const { return m_currAnimation.lock(); }

    SpeakHereController* audioController() const { return m_audioController.get(); }
    const std::shared_ptr<platform::ImageView>& myAnimatedView() const { return m_myAnimatedView; }
    bool animationsPaused() const { return m_animationsPaused; }
    const std::string& statusText() const { return m_statusText; }

    float randomAnimationDelay() const { return m_randomAnimationDelay; }
    int32_t randomAnimationDelayAddedTime() const { return m_randomAnimationDelayAddedTime; }
    int32_t randomAnimationDelayVariableTime() const { return m_randomAnimationDelayVariableTime; }
    double idleAnimTime() const { return m_idleAnimTime; }
    int32_t idleNextInterval() const { return m_idleNextInterval; }

    // The application's state as the lifecycle handlers record it.
    bool didAppResignActive() const { return m_didAppResignActive; }
    void setDidAppResignActive(bool resigned) { m_didAppResignActive = resigned; }
    bool animationsPausedBeforeSleep() const { return m_animationsPausedBeforeSleep; }
    void setAnimationsPausedBeforeSleep(bool paused) { m_animationsPausedBeforeSleep = paused; }

protected:
    // Template operations: the base behaviour is here; a character's scene overrides what it needs.
    virtual void initCharacterController() { }
    // Fills the animation list (addAnimation) and sets the talk and listening animations.
    virtual void loadCharacterAnimations() { }
    virtual void initCharacterViews() { }
    virtual void toggleCharacterControls(bool show) { (void)show; }
    // May play another animation instead; null plays nothing.
    virtual std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation)
    {
        return animation;
    }
    virtual bool canPlayCharacterAnimation(SoundAnimation* animation)
    {
        (void)animation;
        return true;
    }
    virtual bool shouldListenDuringAnimation(SoundAnimation* animation)
    {
        (void)animation;
        return true;
    }
    virtual bool shouldResetIdleAnimationTimer(SoundAnimation* animation)
    {
        (void)animation;
        return false;
    }
    virtual bool shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation)
    {
        (void)animation;
        return true;
    }
    // Answers whether to show the start image; a scene that plays a follow-up answers NO.
    virtual bool characterAnimationDidFinish(SoundAnimation* animation)
    {
        (void)animation;
        return false;
    }
    // NO keeps the character in its reply (the playback poll goes on) and capture off.
    virtual bool characterTalkDidFinish() { return true; }
    virtual void playCharacterRandomAnimation(bool idleIntervalElapsed) { (void)idleIntervalElapsed; }
    virtual void processCharacterTouchWithPoint(platform::Point point) { (void)point; }
    virtual void touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point)
    {
        (void)touch;
        (void)touchTs;
        (void)point;
    }
    virtual void touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point)
    {
        (void)touch;
        (void)touchTs;
        (void)point;
    }
    virtual void startCharacterAnimationRecording() { }
    virtual void stopCharacterAnimationRecording() { }
    virtual void pauseCharacterAnimations() { }
    virtual void resumeCharacterAnimations() { }
    virtual void updateGlassVisible() { }
    virtual void applicationWillTerminate(const platform::Notification& notification) { (void)notification; }
    virtual void shakeCharacter() { }
    virtual void encodeAnimationRecording() { }

    // Ends a replay of the recording; the replay controls fill it in.
    virtual void stopAnimationReplay() { }

    // Adds an animation to the character's list (for loadCharacterAnimations).
    void addAnimation(std::shared_ptr<SoundAnimation> animation);
    void setRandomAnimationDelay(float seconds) { m_randomAnimationDelay = seconds; }
    void setRandomAnimationDelayAddedTime(int32_t seconds) { m_randomAnimationDelayAddedTime = seconds; }
    void setRandomAnimationDelayVariableTime(int32_t seconds) { m_randomAnimationDelayVariableTime = seconds; }

    // Views the scene's layout supplies; each may be absent.
    std::shared_ptr<platform::ImageView> m_backgroundImage;
    std::shared_ptr<platform::Label> m_lblStatus;

private:
    enum class Poll { Capture, Playing };
    // One poll of the cycle after 0.1 s, in place of any pending one.
    void schedulePoll(Poll poll);
    bool isCaptureRunning() const;
    static bool hasSoundFileNames(const SoundAnimation* animation);
    static void setIdleTimerDisabled(bool disabled);

    // Declared before the voice controller, so that capture (which feeds the talk animation) ends first.
    std::vector<std::shared_ptr<SoundAnimation>> m_animations;
    bool m_animationsLoaded = false;
    std::shared_ptr<TalkAnimation> m_talkAnimation;
    std::shared_ptr<SoundAnimation> m_listeningAnim;
    std::shared_ptr<RecordingAnimation> m_recAnimation;
    std::weak_ptr<SoundAnimation> m_currAnimation;
    std::shared_ptr<platform::ImageView> m_myAnimatedView;
    std::unique_ptr<SpeakHereController> m_audioController;

    bool m_shouldListenFlag = false;
    bool m_animationsPaused = false;
    // Captured speech was dropped and the processor has not yet cleared it: its start no longer counts.
    bool m_droppedSpeechPending = false;
    bool m_didAppResignActive = false;
    bool m_animationsPausedBeforeSleep = false;
    float m_randomAnimationDelay = 1.0f;
    int32_t m_randomAnimationDelayAddedTime = 10;
    int32_t m_randomAnimationDelayVariableTime = 15;
    double m_idleAnimTime = 0;
    int32_t m_idleNextInterval = 0;
    std::string m_statusText;
};
