#pragma once

#include "Classes/Engine/SoundAnimationDelegate.h"
#include "Classes/Store/RewardsViewVisibility.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
class ImageView;
class Notification;
class Touch;
}
class AQSoundPlayer;
class SoundAnimation;
class TouchS;

// A scene's operation that its subclass must provide was called on the base.
class InternalInconsistencyException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The object that opened a simple scene. A scene asks it for what it answers (see the scene's own
// delegate interface); the base keeps it without owning it.
class SimpleAnimationViewControllerDelegate {
public:
    virtual ~SimpleAnimationViewControllerDelegate() = default;
};

// The base of a scene without the voice cycle: a full-screen view the frame animations draw into, their
// sounds played on a sound-file player of the scene's own, fingers followed as taps and drags, and an
// idle loop that starts an idle animation 2.0 s after the last one ended. What is particular to a scene is
// left to the template operations (the protected virtual functions), which a subclass must override: the
// base's versions throw InternalInconsistencyException naming the operation.
//
// The views are built when the view loads: the subclass's controls, then the animation view (sent to the
// back) and, the first time, the player and the application's notifications; then the scene resumes.
// A tap is reported when the finger lifts, at the lift position. Main thread only.
class SimpleAnimationViewController : public platform::ViewController,
                                      public SoundAnimationDelegate,
                                      public RewardsViewVisibility {
public:
    static constexpr float kRandomAnimationDelay = 2.0f;
    static constexpr int32_t kIdleAddedTime = 10;
    static constexpr int32_t kIdleVariableTime = 15;
    static constexpr double kMoveMinimumAge = 0.1;
    static constexpr int kMoveMinimumDistanceSquared = 25;

    SimpleAnimationViewController();
    explicit SimpleAnimationViewController(SimpleAnimationViewControllerDelegate* delegate);
    ~SimpleAnimationViewController() override;

    // The view's life.
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    // Building.
    void loadAnimations();
    // Nothing once the animation view exists.
    void initViews();
    void viewDealloc();

    // The animation gate.
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation);
    bool canPlayAnimation(SoundAnimation* animation);
    void stopPlayingAudio();

    // The idle loop.
    void scheduleAppLoop();
    void appLoop();
    void playRandomAnimation();
    // Whether more than the idle interval has passed since it was drawn; unless `onlyCheck`, a new one
    // is drawn now.
    bool resetIdleAnimationTimer(bool onlyCheck);

    // Pause and resume.
    void pauseAnimations();
    void resumeAnimations();

    // Reward bubbles show only over a visible scene.
    bool isViewVisibleForRewards() const override { return m_isViewControllerVisible; }

    // What the animations ask of their owner.
    void animationDidFinish(SoundAnimation* animation) override;
    bool animationPlaySound(const std::string& path) override;
    // The player's queue really started (object: its start time in seconds).
    void playbackQueueStarted(const platform::Notification& notification);

    // Touches of the scene's view.
    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    // The live entry following `touch`, or null.
    TouchS* getTouchByUITouch(const platform::Touch* touch) const;
    void doTouchesCleanup();
    static float pointDistanceSquared(platform::Point a, platform::Point b);
    void processTouch(const platform::Touch* touch);
    void processTouchWithPoint(platform::Point point);
    // A drag plays the animation on every second report, each measured from where the last one left off.
    void playAnimtionWithTouchS(const std::shared_ptr<SoundAnimation>& animation, TouchS* touchTs,
        platform::Point currentPos);

    // The application's notifications.
    void processNotificationResignActive(const platform::Notification& notification);
    void processNotificationBecameActive(const platform::Notification& notification);
    void processNotificationWillTerminate(const platform::Notification& notification);

    SimpleAnimationViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(SimpleAnimationViewControllerDelegate* delegate) { m_delegate = delegate; }
    AQSoundPlayer* audioController() const { return m_audioController.get(); }
    const std::shared_ptr<platform::ImageView>& myAnimatedView() const { return m_myAnimatedView; }
    const std::shared_ptr<platform::ImageView>& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<platform::ImageView> view) { m_backgroundImage = std::move(view); }
    const std::vector<std::shared_ptr<SoundAnimation>>& animations() const { return m_animations; }
    // The animation shown last; null after a pause.
    std::shared_ptr<SoundAnimation> currAnimation() const { return m_currAnimation.lock(); }
    const std::vector<std::shared_ptr<TouchS>>& touchesArray() const { return m_touchesArray; }

    float randomAnimationDelay() const { return m_randomAnimationDelay; }
    int32_t randomAnimationDelayAddedTime() const { return m_randomAnimationDelayAddedTime; }
    int32_t randomAnimationDelayVariableTime() const { return m_randomAnimationDelayVariableTime; }
    double idleAnimTime() const { return m_idleAnimTime; }
    int32_t idleNextInterval() const { return m_idleNextInterval; }
    bool animationsPaused() const { return m_animationsPaused; }
    bool animationsPausedBeforeSleep() const { return m_animationsPausedBeforeSleep; }
    bool didAppResignActive() const { return m_didAppResignActive; }
    bool didViewUnload() const { return m_didViewUnload; }
    bool isViewControllerVisible() const { return m_isViewControllerVisible; }
    bool isDisappearing() const { return m_isDisappearing; }

protected:
    // Template operations every subclass provides.
    virtual void initCharacterViews();
    // Fills the animation list (addAnimation).
    virtual void loadCharacterAnimations();
    // Sets the class-wide start image of the animations.
    virtual void setStartImage();
    virtual void playCharacterRandomAnimation(bool idleIntervalElapsed);
    virtual bool canPlayCharacterAnimation(SoundAnimation* animation);
    // May play another animation instead; null plays nothing.
    virtual std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation);
    virtual bool shouldResetIdleAnimationTimer(SoundAnimation* animation);
    // Answers whether to show the start image.
    virtual bool characterAnimationDidFinish(SoundAnimation* animation);
    virtual void resumeCharacterAnimations();
    virtual void pauseCharacterAnimations();
    virtual void processCharacterTouchWithPoint(platform::Point point);
    virtual void touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point);
    virtual void touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point);
    // Template operations with an answer of their own.
    virtual bool shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation)
    {
        (void)animation;
        return true;
    }
    virtual void applicationWillTerminate(const platform::Notification& notification) { (void)notification; }

    // Adds an animation to the scene's list (for loadCharacterAnimations).
    void addAnimation(std::shared_ptr<SoundAnimation> animation);

private:
    void observeApplication();
    std::shared_ptr<TouchS> liveEntryFor(const platform::Touch* touch) const;
    static void setIdleTimerDisabled(bool disabled);

    std::shared_ptr<platform::ImageView> m_myAnimatedView;
    std::shared_ptr<platform::ImageView> m_backgroundImage;
    std::unique_ptr<AQSoundPlayer> m_audioController;
    std::vector<std::shared_ptr<SoundAnimation>> m_animations;
    bool m_animationsLoaded = false;
    std::weak_ptr<SoundAnimation> m_currAnimation;
    std::vector<std::shared_ptr<TouchS>> m_touchesArray;
    SimpleAnimationViewControllerDelegate* m_delegate = nullptr;

    // Monotonic seconds.
    double m_idleAnimTime = 0;
    int32_t m_idleNextInterval = 0;
    float m_randomAnimationDelay = kRandomAnimationDelay;
    int32_t m_randomAnimationDelayAddedTime = kIdleAddedTime;
    int32_t m_randomAnimationDelayVariableTime = kIdleVariableTime;
    bool m_animationsPaused = false;
    bool m_animationsPausedBeforeSleep = false;
    bool m_didAppResignActive = false;
    bool m_didViewUnload = true;
    bool m_isViewControllerVisible = false;
    bool m_isDisappearing = false;
    bool m_observesApplication = false;
};
