/*
 * Implements the parts both scene bases share. These are the visibility flags set by the view's
 * appear and disappear calls, the allowed orientations, the full-screen animation view, the
 * observers of the application's and the player's notifications, the animation list and its
 * delegate links, the idle interval and the delayed idle step, and the finger calls that forward
 * to m_touches. Character-specific decisions go through pure virtual hooks: the gate, what a tap
 * or drag does, and what the idle step picks. Run-loop and notification registrations are keyed by
 * this, so a scene can cancel or remove all of them with its own address.
 */
#include "Classes/Scenes/SceneViewController.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/TouchS.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/View.h"

namespace {

// The key of the delayed idle step. cancelPrevious and performAfter must use the same key so that
// a new schedule replaces the pending one.
const char* const kAppLoopCall = "appLoop";

} // namespace

// ---- The view's life

void SceneViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    m_isViewControllerVisible = true;
}

void SceneViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    m_isViewControllerVisible = false;
    // Visibility drops at will-disappear rather than did-disappear, so reward bubbles stop during
    // the transition. m_isDisappearing covers that gap.
    m_isDisappearing = true;
}

void SceneViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    m_isDisappearing = false;
}

bool SceneViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (platform::Screen::main().isTablet())
        return orientation == 1 || orientation == 2;
    return orientation == 1;
}

std::shared_ptr<platform::ImageView> SceneViewController::makeAnimatedView()
{
    // Sized to the main screen's bounds, not to the scene's view.
    auto view = std::make_shared<platform::ImageView>(platform::Screen::main().bounds());
    // Fingers must reach this view, since the tracker tests each moved or lifted finger's view
    // against it.
    view->setUserInteractionEnabled(true);
    view->setMultipleTouchEnabled(true);
    view->setContentMode(platform::ContentMode::AspectFit);
    view->setImage(SoundAnimation::animationStartImage());
    return view;
}

void SceneViewController::setIdleTimerDisabled(bool disabled)
{
    // When there is no shared application, nothing happens.
    if (platform::Application* application = platform::Application::shared())
        application->setIdleTimerDisabled(disabled);
}

// ---- The application's notifications

void SceneViewController::observeApplication()
{
    // Repeated calls do nothing, so the three observers are added once per scene.
    if (m_observesApplication)
        return;
    m_observesApplication = true;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::Application::kDidBecomeActiveNotification,
        [this](const platform::Notification& notification) { processNotificationBecameActive(notification); });
    center.addObserver(this, platform::Application::kWillResignActiveNotification,
        [this](const platform::Notification& notification) { processNotificationResignActive(notification); });
    center.addObserver(this, platform::Application::kWillTerminateNotification,
        [this](const platform::Notification& notification) { processNotificationWillTerminate(notification); });
}

void SceneViewController::observePlaybackQueue()
{
    platform::NotificationCenter::defaultCenter().addObserver(this, AQPlayer::kQueueStartedNotification,
        [this](const platform::Notification& notification) { playbackQueueStarted(notification); });
}

void SceneViewController::playbackQueueStarted(const platform::Notification& notification)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    // Nothing happens when no animation is on screen or when it is not waiting for its sound.
    if (!current || !current->waitingForSoundSync())
        return;
    // The object may be a double of seconds or a Date. Any other object is ignored.
    if (const double* seconds = notification.objectAs<double>())
        current->doSoundSyncWithTimeInterval(*seconds);
    else if (const platform::Date* date = notification.objectAs<platform::Date>())
        current->doSoundSyncWithTimeInterval(date->seconds);
}

bool SceneViewController::holdResumeWhileInactive()
{
    // While the application is active, the caller goes on to resume normally.
    if (!m_didAppResignActive)
        return false;
    // With this cleared, becoming active resumes the scene, because that handler resumes only when
    // the flag is false.
    m_animationsPausedBeforeSleep = false;
    return true;
}

// ---- The animations

bool SceneViewController::loadAnimationListOnce()
{
    if (m_animationsLoaded)
        return false;
    // The flag is set before loading, so a later load after a view unload keeps the existing list.
    m_animationsLoaded = true;
    m_animations.reserve(10);
    loadCharacterAnimations();
    // The delegate is set again over the whole list, which also covers animations appended without
    // addAnimation.
    for (const auto& animation : m_animations)
        animation->setDelegate(this);
    return true;
}

void SceneViewController::addAnimation(std::shared_ptr<SoundAnimation> animation)
{
    // A null animation is ignored and never enters the list.
    if (!animation)
        return;
    animation->setDelegate(this);
    m_animations.push_back(std::move(animation));
}

void SceneViewController::forgetAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    // The delegate is cleared only while it is still this scene, so an animation handed to another
    // delegate keeps it.
    if (animation && animation->delegate() == this)
        animation->setDelegate(nullptr);
}

void SceneViewController::scheduleAppLoop()
{
    // Cancelling first leaves at most one pending idle step. For example, with a 2 s delay, calls
    // at 0 s and 1 s leave a single step at 3 s.
    platform::RunLoop::main().cancelPrevious(this, kAppLoopCall);
    platform::RunLoop::main().performAfter(this, kAppLoopCall, double(m_randomAnimationDelay), [this] { appLoop(); });
}

std::shared_ptr<SoundAnimation> SceneViewController::animationToPlay(const std::shared_ptr<SoundAnimation>& animation)
{
    // A refused animation never reaches the character's choice.
    if (!canPlayAnimation(animation.get()))
        return nullptr;
    return playCharacterAnimation(animation);
}

bool SceneViewController::currentAnimationPlays() const
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    // An animation that is paused counts as not playing.
    return current && !current->animationPaused();
}

void SceneViewController::stopCurrentAnimation()
{
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    // The weak link is cleared, so currAnimation answers null afterwards.
    m_currAnimation.reset();
}

// With keep set, the interval is only read here; the idle step itself never redraws it.
void SceneViewController::playRandomAnimation() { playCharacterRandomAnimation(resetIdleAnimationTimer(true)); }

bool SceneViewController::resetIdleAnimationTimer(bool keep)
{
    double now = platform::Clock::monotonic();
    // elapsed uses the old start and the old interval, before any redraw below. For example, drawn
    // at 100 s with an interval of 17, a call at 118 s answers true.
    bool elapsed = now - m_idleAnimTime > double(m_idleNextInterval);
    if (!keep) {
        m_idleAnimTime = now;
        // A scene without a variable part gets a fixed interval.
        uint32_t variable = m_randomAnimationDelayVariableTime > 0 ? uint32_t(m_randomAnimationDelayVariableTime) : 0;
        // For example, with an added time of 10 and a variable time of 15, the interval is 10 +
        // random32() % 15, so 10 to 24 seconds.
        m_idleNextInterval = m_randomAnimationDelayAddedTime
            + (variable > 0 ? int32_t(platform::random32() % variable) : 0);
    }
    return elapsed;
}

void SceneViewController::forgetAnimations()
{
    for (const auto& animation : m_animations)
        forgetAnimation(animation);
}

// ---- Fingers

void SceneViewController::touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    // Only the entries are dropped; a cancelled finger plays nothing.
    m_touches.cancelled(touches);
}

TouchS* SceneViewController::getTouchByUITouch(const platform::Touch* touch) const
{
    // The raw pointer is valid only while something still holds the entry.
    return m_touches.liveEntryFor(touch).get();
}

void SceneViewController::doTouchesCleanup() { m_touches.removeFinished(); }

float SceneViewController::pointDistanceSquared(platform::Point a, platform::Point b)
{
    return TouchS::distanceSquared(a, b);
}

void SceneViewController::processTouch(const platform::Touch* touch)
{
    if (!touch)
        return;
    // The place is measured in the scene's view when it is loaded; otherwise locationInView is
    // given null.
    processTouchWithPoint(touch->locationInView(isViewLoaded() ? view().get() : nullptr));
}

void SceneViewController::processTouchWithPoint(platform::Point point) { processCharacterTouchWithPoint(point); }

void SceneViewController::playAnimtionWithTouchS(const std::shared_ptr<SoundAnimation>& animation, TouchS* touchTs,
    platform::Point currentPos)
{
    // A null entry, or a report on which takeDragTurn answers false, plays nothing.
    if (touchTs && touchTs->takeDragTurn(currentPos))
        playAnimation(animation);
}

void SceneViewController::touchLiftedOnCharacter(platform::Touch& touch, TouchS* entry)
{
    if (!entry)
        return;
    // A finger that moved ends its drag at the lift point. An unmoved finger is a tap where it
    // lifted.
    if (entry->didMove())
        touchesInCharacterEndedAfterMoved(&touch, entry, touch.locationInView(isViewLoaded() ? view().get() : nullptr));
    else
        processTouch(&touch);
}
