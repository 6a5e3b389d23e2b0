#pragma once

#include "Classes/Scenes/SceneViewController.h"
#include "Platform/UI/Geometry.h"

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
// A tap is reported when the finger lifts, at the lift position. What it shares with the talking
// character's scene base is in SceneViewController. Main thread only.
class SimpleAnimationViewController : public SceneViewController {
public:
    // The idle timing: an idle step 2.0 s after each animation ends, and idle intervals of 10 to 24 s.
    static constexpr float kRandomAnimationDelay = 2.0f;
    static constexpr int32_t kIdleAddedTime = kBaseIdleAddedTime;
    static constexpr int32_t kIdleVariableTime = kBaseIdleVariableTime;

    SimpleAnimationViewController();
    explicit SimpleAnimationViewController(SimpleAnimationViewControllerDelegate* delegate);
    ~SimpleAnimationViewController() override;

    // The view's life.
    void viewDidLoad() override;
    void viewDidUnload() override;

    // Building.
    void loadAnimations();
    // Nothing once the animation view exists.
    void initViews();
    void viewDealloc();

    // The animation gate.
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation) override;
    bool canPlayAnimation(SoundAnimation* animation) override;
    void stopPlayingAudio();

    // The idle loop: its step waits while the sound-file player runs.
    void appLoop() override;

    // Pause and resume.
    void pauseAnimations();
    void resumeAnimations();

    // What the animations ask of their owner.
    void animationDidFinish(SoundAnimation* animation) override;
    bool animationPlaySound(const std::string& path) override;

    // Touches of the scene's view: a tap is reported when the finger lifts, where it lifts.
    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;

    // The application's notifications.
    void processNotificationResignActive(const platform::Notification& notification) override;
    void processNotificationBecameActive(const platform::Notification& notification) override;
    void processNotificationWillTerminate(const platform::Notification& notification) override;

    SimpleAnimationViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(SimpleAnimationViewControllerDelegate* delegate) { m_delegate = delegate; }
    AQSoundPlayer* audioController() const { return m_audioController.get(); }
    const std::shared_ptr<platform::ImageView>& myAnimatedView() const { return m_myAnimatedView; }
    const std::shared_ptr<platform::ImageView>& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<platform::ImageView> view) { m_backgroundImage = std::move(view); }
    bool didViewUnload() const { return m_didViewUnload; }

protected:
    // Template operations every subclass provides.
    virtual void initCharacterViews();
    // Fills the animation list (addAnimation).
    void loadCharacterAnimations() override;
    // Sets the class-wide start image of the animations.
    virtual void setStartImage();
    void playCharacterRandomAnimation(bool idleIntervalElapsed) override;
    virtual bool canPlayCharacterAnimation(SoundAnimation* animation);
    // May play another animation instead; null plays nothing.
    std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) override;
    virtual bool shouldResetIdleAnimationTimer(SoundAnimation* animation);
    // Answers whether to show the start image.
    virtual bool characterAnimationDidFinish(SoundAnimation* animation);
    virtual void resumeCharacterAnimations();
    virtual void pauseCharacterAnimations();
    void processCharacterTouchWithPoint(platform::Point point) override;
    void touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override;
    void touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override;
    // Template operations with an answer of their own.
    virtual bool shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation)
    {
        (void)animation;
        return true;
    }
    virtual void applicationWillTerminate(const platform::Notification& notification) { (void)notification; }

private:
    std::shared_ptr<platform::ImageView> m_myAnimatedView;
    std::shared_ptr<platform::ImageView> m_backgroundImage;
    std::unique_ptr<AQSoundPlayer> m_audioController;
    SimpleAnimationViewControllerDelegate* m_delegate = nullptr;
    bool m_didViewUnload = true;
};
