#pragma once

#include "Classes/Engine/SoundAnimationDelegate.h"
#include "Classes/Scenes/SceneTouchTracker.h"
#include "Classes/Store/RewardsViewVisibility.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ImageView;
class Notification;
class Touch;
}
class SoundAnimation;
class TouchS;

// What the two scene bases, the talking character's (MimbletViewController) and the simple one's
// (SimpleAnimationViewController), share: whether the scene is on screen and how it turns, the
// application's notifications it follows and the pause they leave it in, its list of animations and the one
// on screen with the start of its sound, the idle interval and the idle step, and the fingers on it with the
// operations on them that are the same for both. The listen-talk cycle, the animation gate, what the idle
// loop waits for and what a touch does are each base's own. It is the first base of both, so its delayed
// calls are keyed by the scene's own address, as the scene's are. Main thread only.
class SceneViewController : public platform::ViewController,
                            public SoundAnimationDelegate,
                            public RewardsViewVisibility {
public:
    static constexpr double kMoveMinimumAge = SceneTouchTracker::kMoveMinimumAge;
    static constexpr int kMoveMinimumDistanceSquared = SceneTouchTracker::kMoveMinimumDistanceSquared;
    // The idle interval both scene bases start with (seconds): 10, plus a random part below 15.
    static constexpr int32_t kBaseIdleAddedTime = 10;
    static constexpr int32_t kBaseIdleVariableTime = 15;

    // The view's life.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Both portrait orientations on a tablet, upright only on a phone.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    // Between did-appear and will-disappear.
    bool isViewControllerVisible() const { return m_isViewControllerVisible; }
    // Between will-disappear and did-disappear.
    bool isDisappearing() const { return m_isDisappearing; }
    // Reward bubbles show only over a visible scene.
    bool isViewVisibleForRewards() const override { return m_isViewControllerVisible; }

    // The application's notifications, followed once the scene has built its views.
    virtual void processNotificationBecameActive(const platform::Notification& notification) = 0;
    virtual void processNotificationResignActive(const platform::Notification& notification) = 0;
    virtual void processNotificationWillTerminate(const platform::Notification& notification) = 0;

    // Fingers on the scene's view (the rest of their handling is each scene base's).
    void touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    // The live entry following `touch`, or null.
    TouchS* getTouchByUITouch(const platform::Touch* touch) const;
    void doTouchesCleanup();
    static float pointDistanceSquared(platform::Point a, platform::Point b);
    // A tap where the finger is now, in the scene's view.
    void processTouch(const platform::Touch* touch);
    void processTouchWithPoint(platform::Point point);
    // A finger lifts on the character: the end of its drag, or else a tap where it lifts. Nothing for a
    // finger without an entry (a pause, or an earlier tap decision, has dropped it).
    void touchLiftedOnCharacter(platform::Touch& touch, TouchS* entry);
    const std::vector<std::shared_ptr<TouchS>>& touchesArray() const { return m_touches.entries(); }

    const std::vector<std::shared_ptr<SoundAnimation>>& animations() const { return m_animations; }
    // The animation on screen now (shown last); null after a pause.
    std::shared_ptr<SoundAnimation> currAnimation() const { return m_currAnimation.lock(); }

    // The idle timing: the delay from an animation's end to the next idle step, and the idle interval,
    // drawn as the added time plus a random part below the variable time (seconds).
    float randomAnimationDelay() const { return m_randomAnimationDelay; }
    int32_t randomAnimationDelayAddedTime() const { return m_randomAnimationDelayAddedTime; }
    int32_t randomAnimationDelayVariableTime() const { return m_randomAnimationDelayVariableTime; }
    // When the idle interval was last drawn (monotonic seconds), and its length.
    double idleAnimTime() const { return m_idleAnimTime; }
    int32_t idleNextInterval() const { return m_idleNextInterval; }

    // The animation gate: whether the animation may start now, and playing it (or what the character
    // plays instead).
    virtual bool canPlayAnimation(SoundAnimation* animation) = 0;
    virtual void playAnimation(const std::shared_ptr<SoundAnimation>& animation) = 0;
    // A drag plays the animation on every second report, each measured from where the last one left off.
    void playAnimtionWithTouchS(const std::shared_ptr<SoundAnimation>& animation, TouchS* touchTs,
        platform::Point currentPos);

    // The idle loop: an idle step (appLoop, each scene base's own) after the delay, in place of any pending one.
    void scheduleAppLoop();
    virtual void appLoop() = 0;
    // The idle step: the character's idle choice, told whether the idle interval has run out.
    void playRandomAnimation();
    // Whether more than the idle interval has passed since it was drawn (both as they were before this
    // call). With `keep` that is all; without, a new interval starts now. The same in both scene bases.
    bool resetIdleAnimationTimer(bool keep);

    // "playbackQueueStarted" (object: the player's start time in seconds): the animation on screen, when it
    // waits for its sound, starts its frames with it.
    void playbackQueueStarted(const platform::Notification& notification);

    // The scene is paused; and the application's state as its notifications leave it.
    bool animationsPaused() const { return m_animationsPaused; }
    bool didAppResignActive() const { return m_didAppResignActive; }
    void setDidAppResignActive(bool resigned) { m_didAppResignActive = resigned; }
    bool animationsPausedBeforeSleep() const { return m_animationsPausedBeforeSleep; }
    void setAnimationsPausedBeforeSleep(bool paused) { m_animationsPausedBeforeSleep = paused; }

protected:
    // Template operations of both scene bases; each base gives its own default.
    // Fills the animation list (addAnimation).
    virtual void loadCharacterAnimations() = 0;
    // May play another animation instead; null plays nothing.
    virtual std::shared_ptr<SoundAnimation>
    playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) = 0;
    virtual void processCharacterTouchWithPoint(platform::Point point) = 0;
    virtual void touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) = 0;
    virtual void touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) = 0;
    virtual void playCharacterRandomAnimation(bool idleIntervalElapsed) = 0;

    // Follows the application's did-become-active, will-resign-active and will-terminate (once).
    void observeApplication();
    // Follows the player's "playbackQueueStarted" (playbackQueueStarted).
    void observePlaybackQueue();
    // While the application is inactive a resume only forgets that the scene was paused before, so that
    // becoming active resumes it; answers whether that is all it may do.
    bool holdResumeWhileInactive();

    void setRandomAnimationDelay(float seconds) { m_randomAnimationDelay = seconds; }
    void setRandomAnimationDelayAddedTime(int32_t seconds) { m_randomAnimationDelayAddedTime = seconds; }
    void setRandomAnimationDelayVariableTime(int32_t seconds) { m_randomAnimationDelayVariableTime = seconds; }
    // What of `animation` plays: nothing when the gate refuses it, else the character's choice.
    std::shared_ptr<SoundAnimation> animationToPlay(const std::shared_ptr<SoundAnimation>& animation);
    // Whether there is an animation on screen that still plays.
    bool currentAnimationPlays() const;
    // Stops the animation on screen and forgets it.
    void stopCurrentAnimation();
    // The first call fills the animation list and makes the scene the delegate of every member; answers
    // whether this call did.
    bool loadAnimationListOnce();
    // Adds an animation to the scene's list (for loadCharacterAnimations).
    void addAnimation(std::shared_ptr<SoundAnimation> animation);
    // An animation that outlives the scene in other hands must not call it back.
    void forgetAnimation(const std::shared_ptr<SoundAnimation>& animation);
    void forgetAnimations();

    static void setIdleTimerDisabled(bool disabled);
    // The full-screen view every animation plays into: the screen of the device kind, every finger on it
    // taken, the start image shown, fitted.
    static std::shared_ptr<platform::ImageView> makeAnimatedView();
    // Takes a view out of the scene and lets it go.
    template <typename V> static void dropView(std::shared_ptr<V>& view)
    {
        if (!view)
            return;
        view->removeFromSuperview();
        view.reset();
    }

    SceneTouchTracker m_touches;
    std::weak_ptr<SoundAnimation> m_currAnimation;
    bool m_animationsPaused = false;
    bool m_animationsPausedBeforeSleep = false;
    bool m_didAppResignActive = false;

private:
    std::vector<std::shared_ptr<SoundAnimation>> m_animations;
    bool m_animationsLoaded = false;
    float m_randomAnimationDelay = 0;
    int32_t m_randomAnimationDelayAddedTime = 0;
    int32_t m_randomAnimationDelayVariableTime = 0;
    // Monotonic seconds.
    double m_idleAnimTime = 0;
    int32_t m_idleNextInterval = 0;
    bool m_isViewControllerVisible = false;
    bool m_isDisappearing = false;
    bool m_observesApplication = false;
};
