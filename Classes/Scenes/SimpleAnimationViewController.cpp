#include "Classes/Scenes/SimpleAnimationViewController.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQSoundPlayer.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/TouchS.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/View.h"

namespace {

const char* const kAppLoopKey = "appLoop";
const char* const kQueueStartedNotification = "playbackQueueStarted";

[[noreturn]] void mustOverride(const char* operation)
{
    throw InternalInconsistencyException(std::string("You must override ") + operation + " in a subclass");
}

} // namespace

SimpleAnimationViewController::SimpleAnimationViewController() = default;

SimpleAnimationViewController::SimpleAnimationViewController(SimpleAnimationViewControllerDelegate* delegate)
    : m_delegate(delegate)
{
}

SimpleAnimationViewController::~SimpleAnimationViewController()
{
    platform::RunLoop::main().cancelAll(this);
    viewDealloc();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The animations outlive the scene only in their other owners' hands: they must not call it back.
    for (const auto& animation : m_animations)
        if (animation && animation->delegate() == this)
            animation->setDelegate(nullptr);
    if (std::shared_ptr<SoundAnimation> current = currAnimation(); current && current->delegate() == this)
        current->setDelegate(nullptr);
    m_backgroundImage.reset();
    m_audioController.reset();
}

// ---- The view's life

void SimpleAnimationViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    m_randomAnimationDelay = kRandomAnimationDelay;
    m_randomAnimationDelayAddedTime = kIdleAddedTime;
    m_randomAnimationDelayVariableTime = kIdleVariableTime;
    m_touchesArray.reserve(10);
    loadAnimations();
    if (m_didViewUnload)
        initViews();
}

void SimpleAnimationViewController::viewDidUnload()
{
    platform::ViewController::viewDidUnload();
    // An animation still drawing into the animation view must not outlive it.
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    viewDealloc();
}

void SimpleAnimationViewController::viewDealloc()
{
    setIdleTimerDisabled(false);
    m_didViewUnload = true;
    if (m_backgroundImage) {
        m_backgroundImage->removeFromSuperview();
        m_backgroundImage.reset();
    }
    m_touchesArray.clear();
    if (m_myAnimatedView) {
        m_myAnimatedView->removeFromSuperview();
        m_myAnimatedView.reset();
    }
}

void SimpleAnimationViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    m_isViewControllerVisible = true;
}

void SimpleAnimationViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    m_isViewControllerVisible = false;
    m_isDisappearing = true;
}

void SimpleAnimationViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    m_isDisappearing = false;
}

bool SimpleAnimationViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (platform::Screen::main().isTablet())
        return orientation == 1 || orientation == 2;
    return orientation == 1;
}

// ---- Building

void SimpleAnimationViewController::loadAnimations()
{
    if (!m_animationsLoaded) {
        m_animationsLoaded = true;
        loadCharacterAnimations();
        for (const auto& animation : m_animations)
            animation->setDelegate(this);
        setStartImage();
    }
    if (m_backgroundImage)
        m_backgroundImage->setImage(SoundAnimation::animationStartImage());
    resetIdleAnimationTimer(false);
}

void SimpleAnimationViewController::addAnimation(std::shared_ptr<SoundAnimation> animation)
{
    if (!animation)
        return;
    animation->setDelegate(this);
    m_animations.push_back(std::move(animation));
}

void SimpleAnimationViewController::initViews()
{
    if (m_myAnimatedView)
        return;
    std::shared_ptr<platform::View> root = view();
    initCharacterViews();
    root->setBackgroundColor(platform::Color { 0, 0.3f, 0, 1 });

    bool tablet = platform::Screen::main().isTablet();
    m_myAnimatedView = std::make_shared<platform::ImageView>(
        tablet ? platform::Rect(0, 0, 768, 1024) : platform::Rect(0, 0, 320, 480));
    m_myAnimatedView->setUserInteractionEnabled(true);
    m_myAnimatedView->setMultipleTouchEnabled(true);
    m_myAnimatedView->setContentMode(platform::ContentMode::AspectFit);
    m_myAnimatedView->setImage(SoundAnimation::animationStartImage());

    if (!m_audioController) {
        platform::NotificationCenter::defaultCenter().addObserver(this, kQueueStartedNotification,
            [this](const platform::Notification& notification) { playbackQueueStarted(notification); });
        observeApplication();
        m_audioController = std::make_unique<AQSoundPlayer>();
    }

    root->addSubview(m_myAnimatedView);
    root->sendSubviewToBack(m_myAnimatedView.get());
    if (m_backgroundImage) {
        root->sendSubviewToBack(m_backgroundImage.get());
        m_backgroundImage->removeFromSuperview();
        m_backgroundImage.reset();
    }
    m_didViewUnload = false;
    resumeAnimations();
}

void SimpleAnimationViewController::observeApplication()
{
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

// ---- The animation gate

bool SimpleAnimationViewController::canPlayAnimation(SoundAnimation* animation)
{
    return m_audioController && canPlayCharacterAnimation(animation);
}

void SimpleAnimationViewController::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    if (!canPlayAnimation(animation.get()))
        return;
    std::shared_ptr<SoundAnimation> chosen = playCharacterAnimation(animation);
    if (!chosen)
        return;
    stopPlayingAudio();
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    m_currAnimation = chosen;
    if (shouldResetIdleAnimationTimer(chosen.get()))
        resetIdleAnimationTimer(false);
    chosen->setDelegate(this);
    chosen->play(m_myAnimatedView.get());
}

void SimpleAnimationViewController::stopPlayingAudio()
{
    if (m_audioController)
        m_audioController->stopPlayQueue();
}

// ---- The idle loop

void SimpleAnimationViewController::scheduleAppLoop()
{
    platform::RunLoop::main().cancelPrevious(this, kAppLoopKey);
    platform::RunLoop::main().performAfter(this, kAppLoopKey, double(m_randomAnimationDelay), [this] { appLoop(); });
}

void SimpleAnimationViewController::appLoop()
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

void SimpleAnimationViewController::playRandomAnimation()
{
    playCharacterRandomAnimation(resetIdleAnimationTimer(true));
}

bool SimpleAnimationViewController::resetIdleAnimationTimer(bool onlyCheck)
{
    double now = platform::Clock::monotonic();
    bool elapsed = now - m_idleAnimTime > double(m_idleNextInterval);
    if (!onlyCheck) {
        m_idleAnimTime = now;
        uint32_t variable = m_randomAnimationDelayVariableTime > 0 ? uint32_t(m_randomAnimationDelayVariableTime) : 0;
        m_idleNextInterval = m_randomAnimationDelayAddedTime
            + (variable > 0 ? int32_t(platform::random32() % variable) : 0);
    }
    return elapsed;
}

// ---- Pause and resume

void SimpleAnimationViewController::setIdleTimerDisabled(bool disabled)
{
    if (platform::Application* application = platform::Application::shared())
        application->setIdleTimerDisabled(disabled);
}

void SimpleAnimationViewController::pauseAnimations()
{
    setIdleTimerDisabled(false);
    m_animationsPaused = true;
    stopPlayingAudio();
    platform::RunLoop::main().cancelAll(this);
    m_touchesArray.clear();
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    m_currAnimation.reset();
    pauseCharacterAnimations();
}

void SimpleAnimationViewController::resumeAnimations()
{
    if (m_didAppResignActive) {
        m_animationsPausedBeforeSleep = false;
        return;
    }
    setIdleTimerDisabled(false);
    m_animationsPaused = false;
    appLoop();
    resumeCharacterAnimations();
}

// ---- The animations' delegate

void SimpleAnimationViewController::animationDidFinish(SoundAnimation* animation)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (current && !current->animationPaused())
        return;
    bool showStartImage = characterAnimationDidFinish(animation);
    if (shouldStopPlayingAudioAfterAnimation(animation))
        stopPlayingAudio();
    scheduleAppLoop();
    if (showStartImage && m_myAnimatedView)
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
}

bool SimpleAnimationViewController::animationPlaySound(const std::string& path)
{
    if (!m_audioController)
        return false;
    m_audioController->playSoundFromFile(path);
    return m_audioController->player()->WasQueueStarted();
}

void SimpleAnimationViewController::playbackQueueStarted(const platform::Notification& notification)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    if (!current || !current->waitingForSoundSync())
        return;
    if (const double* seconds = notification.objectAs<double>())
        current->doSoundSyncWithTimeInterval(*seconds);
    else if (const platform::Date* date = notification.objectAs<platform::Date>())
        current->doSoundSyncWithTimeInterval(date->seconds);
}

// ---- The application's notifications

void SimpleAnimationViewController::processNotificationResignActive(const platform::Notification&)
{
    m_animationsPausedBeforeSleep = m_animationsPaused;
    m_didAppResignActive = true;
    pauseAnimations();
}

void SimpleAnimationViewController::processNotificationBecameActive(const platform::Notification&)
{
    m_didAppResignActive = false;
    if (!m_animationsPausedBeforeSleep)
        resumeAnimations();
}

void SimpleAnimationViewController::processNotificationWillTerminate(const platform::Notification& notification)
{
    pauseAnimations();
    applicationWillTerminate(notification);
}

// ---- Touches

void SimpleAnimationViewController::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    double now = platform::Clock::monotonic();
    const platform::View* sceneView = view().get();
    for (const std::shared_ptr<platform::Touch>& touch : touches) {
        auto entry = std::make_shared<TouchS>();
        entry->setStartTime(now);
        entry->setStartPoint(touch->locationInView(sceneView));
        entry->setLastPoint(entry->startPoint());
        entry->setOrigTouch(touch);
        m_touchesArray.push_back(std::move(entry));
    }
}

void SimpleAnimationViewController::touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    const platform::View* sceneView = view().get();
    for (const std::shared_ptr<platform::Touch>& touch : touches) {
        std::shared_ptr<TouchS> entry = liveEntryFor(touch.get());
        if (!entry || !m_myAnimatedView || touch->view() != m_myAnimatedView)
            continue;
        platform::Point point = touch->locationInView(sceneView);
        float age = float(platform::Clock::monotonic() - entry->startTime());
        if (age < float(kMoveMinimumAge))
            continue;
        if (int(pointDistanceSquared(point, entry->startPoint())) > kMoveMinimumDistanceSquared) {
            entry->setDidMove(true);
            touchesInCharacterMoved(touch.get(), entry.get(), point);
        }
    }
    doTouchesCleanup();
}

void SimpleAnimationViewController::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    const platform::View* sceneView = view().get();
    for (const std::shared_ptr<platform::Touch>& touch : touches) {
        // A finger whose entry a pause dropped while it was down is neither a tap nor a drag.
        std::shared_ptr<TouchS> entry = liveEntryFor(touch.get());
        if (!entry)
            continue;
        if (m_myAnimatedView && touch->view() == m_myAnimatedView) {
            if (entry->didMove())
                touchesInCharacterEndedAfterMoved(touch.get(), entry.get(), touch->locationInView(sceneView));
            else
                processTouch(touch.get());
        }
        entry->setRemoveFlag(true);
    }
    doTouchesCleanup();
}

void SimpleAnimationViewController::touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    for (const std::shared_ptr<platform::Touch>& touch : touches)
        if (std::shared_ptr<TouchS> entry = liveEntryFor(touch.get()))
            entry->setRemoveFlag(true);
    doTouchesCleanup();
}

std::shared_ptr<TouchS> SimpleAnimationViewController::liveEntryFor(const platform::Touch* touch) const
{
    return TouchS::liveEntry(m_touchesArray, touch);
}

TouchS* SimpleAnimationViewController::getTouchByUITouch(const platform::Touch* touch) const
{
    return liveEntryFor(touch).get();
}

void SimpleAnimationViewController::doTouchesCleanup() { TouchS::removeFinished(m_touchesArray); }

float SimpleAnimationViewController::pointDistanceSquared(platform::Point a, platform::Point b)
{
    return TouchS::distanceSquared(a, b);
}

void SimpleAnimationViewController::processTouch(const platform::Touch* touch)
{
    if (touch)
        processTouchWithPoint(touch->locationInView(view().get()));
}

void SimpleAnimationViewController::processTouchWithPoint(platform::Point point) { processCharacterTouchWithPoint(point); }

void SimpleAnimationViewController::playAnimtionWithTouchS(const std::shared_ptr<SoundAnimation>& animation,
    TouchS* touchTs, platform::Point currentPos)
{
    if (touchTs && touchTs->takeDragTurn(currentPos))
        playAnimation(animation);
}

// ---- Template operations a subclass must provide

void SimpleAnimationViewController::initCharacterViews() { mustOverride("initCharacterViews"); }
void SimpleAnimationViewController::loadCharacterAnimations() { mustOverride("loadCharacterAnimations"); }
void SimpleAnimationViewController::setStartImage() { mustOverride("setStartImage"); }
void SimpleAnimationViewController::playCharacterRandomAnimation(bool) { mustOverride("playCharacterRandomAnimation"); }
bool SimpleAnimationViewController::canPlayCharacterAnimation(SoundAnimation*)
{
    mustOverride("canPlayCharacterAnimation");
}
std::shared_ptr<SoundAnimation> SimpleAnimationViewController::playCharacterAnimation(
    const std::shared_ptr<SoundAnimation>&)
{
    mustOverride("playCharacterAnimation");
}
bool SimpleAnimationViewController::shouldResetIdleAnimationTimer(SoundAnimation*)
{
    mustOverride("shouldResetIdleAnimationTimer");
}
bool SimpleAnimationViewController::characterAnimationDidFinish(SoundAnimation*)
{
    mustOverride("characterAnimationDidFinish");
}
void SimpleAnimationViewController::resumeCharacterAnimations() { mustOverride("resumeCharacterAnimations"); }
void SimpleAnimationViewController::pauseCharacterAnimations() { mustOverride("pauseCharacterAnimations"); }
void SimpleAnimationViewController::processCharacterTouchWithPoint(platform::Point)
{
    mustOverride("processCharacterTouchWithPoint");
}
void SimpleAnimationViewController::touchesInCharacterMoved(platform::Touch*, TouchS*, platform::Point)
{
    mustOverride("touchesInCharacterMoved");
}
void SimpleAnimationViewController::touchesInCharacterEndedAfterMoved(platform::Touch*, TouchS*, platform::Point)
{
    mustOverride("touchesInCharacterEndedAfterMoved");
}
