/*
 * Implements the simple scene base on top of SceneViewController. It builds the animation view and
 * a sound-file player, gates and plays animations into that view, runs the idle loop, pauses on
 * resign-active and terminate, resumes on become-active, and routes fingers through m_touches to
 * the character hooks. Each character hook defaults to throwing InternalInconsistencyException, so
 * a subclass must override every hook it reaches. On start-up, viewDidLoad loads the animation
 * list; initViews creates the views and the player and then resumes, which runs appLoop once.
 */
#include "Classes/Scenes/SimpleAnimationViewController.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQSoundPlayer.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/TouchS.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/View.h"

namespace {

// Thrown by each default hook, with a message that names the hook.
[[noreturn]] void mustOverride(const char* operation)
{
    throw InternalInconsistencyException(std::string("You must override ") + operation + " in a subclass");
}

} // namespace

SimpleAnimationViewController::SimpleAnimationViewController()
    : SimpleAnimationViewController(nullptr)
{
}

SimpleAnimationViewController::SimpleAnimationViewController(SimpleAnimationViewControllerDelegate* delegate)
    : m_delegate(delegate)
{
    // These are set here and again in viewDidLoad, so the idle values hold before the view loads
    // and after a reload.
    setRandomAnimationDelay(kRandomAnimationDelay);
    setRandomAnimationDelayAddedTime(kIdleAddedTime);
    setRandomAnimationDelayVariableTime(kIdleVariableTime);
}

SimpleAnimationViewController::~SimpleAnimationViewController()
{
    // Cancels every delayed call keyed by this scene, including a pending appLoop, before anything
    // is torn down.
    platform::RunLoop::main().cancelAll(this);
    viewDealloc();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The animations outlive the scene only in their other owners' hands: they must not call it back.
    forgetAnimations();
    // The current animation is forgotten separately, since it need not be in the list.
    forgetAnimation(currAnimation());
    m_backgroundImage.reset();
    m_audioController.reset();
}

// ---- The view's life

void SimpleAnimationViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setRandomAnimationDelay(kRandomAnimationDelay);
    setRandomAnimationDelayAddedTime(kIdleAddedTime);
    setRandomAnimationDelayVariableTime(kIdleVariableTime);
    m_touches.reserve(10);
    loadAnimations();
    // Views are rebuilt here only when viewDealloc has marked them dropped.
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
    // Shared by unload and the destructor: the device may sleep again, the views must be rebuilt,
    // and the views go together with every finger entry.
    setIdleTimerDisabled(false);
    m_didViewUnload = true;
    dropView(m_backgroundImage);
    m_touches.clear();
    dropView(m_myAnimatedView);
}

// ---- Building

void SimpleAnimationViewController::loadAnimations()
{
    // setStartImage runs only on the load that actually filled the list.
    if (loadAnimationListOnce())
        setStartImage();
    if (m_backgroundImage)
        m_backgroundImage->setImage(SoundAnimation::animationStartImage());
    // Each load starts a new idle interval from now.
    resetIdleAnimationTimer(false);
}

void SimpleAnimationViewController::initViews()
{
    // Views that already exist are kept, so a second call does nothing.
    if (m_myAnimatedView)
        return;
    std::shared_ptr<platform::View> root = view();
    initCharacterViews();
    root->setBackgroundColor(platform::Color{0, 0.3f, 0, 1});
    m_myAnimatedView = makeAnimatedView();

    // The player also acts as the mark that observers are registered, so both happen once per
    // scene even across view reloads.
    if (!m_audioController) {
        observePlaybackQueue();
        observeApplication();
        m_audioController = std::make_unique<AQSoundPlayer>();
    }

    root->addSubview(m_myAnimatedView);
    // The animation view sits behind the views initCharacterViews created.
    root->sendSubviewToBack(m_myAnimatedView.get());
    // The background image goes once the animation view replaces it.
    dropView(m_backgroundImage);
    m_didViewUnload = false;
    resumeAnimations();
}

// ---- The animation gate

bool SimpleAnimationViewController::canPlayAnimation(SoundAnimation* animation)
{
    // With no player, nothing plays, whatever the character hook answers.
    return m_audioController && canPlayCharacterAnimation(animation);
}

void SimpleAnimationViewController::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    // chosen may differ from animation. When it is null, nothing on screen changes.
    std::shared_ptr<SoundAnimation> chosen = animationToPlay(animation);
    if (!chosen)
        return;
    // The sound stops and the old animation pauses before the new one becomes current. Setting
    // m_currAnimation before play means a finish report that arrives while the new animation plays
    // is ignored by animationDidFinish.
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

void SimpleAnimationViewController::appLoop()
{
    // Waits while the sound-file player's queue runs, or the animation on screen.
    bool queueRuns = m_audioController && m_audioController->player()->IsRunning();
    // All three must be idle. Otherwise this step does nothing, and the next step comes from
    // animationDidFinish scheduling it again.
    if (!m_animationsPaused && !queueRuns && !currentAnimationPlays())
        playRandomAnimation();
}

// ---- Pause and resume

void SimpleAnimationViewController::pauseAnimations()
{
    setIdleTimerDisabled(false);
    m_animationsPaused = true;
    stopPlayingAudio();
    // Cancels the pending appLoop and every other delayed call keyed by this scene.
    platform::RunLoop::main().cancelAll(this);
    // Fingers down during the pause lose their entries, so their later lifts do nothing.
    m_touches.clear();
    stopCurrentAnimation();
    pauseCharacterAnimations();
}

void SimpleAnimationViewController::resumeAnimations()
{
    // While inactive, only the remembered pause is cleared; becoming active then resumes the
    // scene.
    if (holdResumeWhileInactive())
        return;
    setIdleTimerDisabled(false);
    m_animationsPaused = false;
    // appLoop runs at once, so an idle step can start as soon as the scene resumes.
    appLoop();
    resumeCharacterAnimations();
}

// ---- The animations' delegate

void SimpleAnimationViewController::animationDidFinish(SoundAnimation* animation)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    // The finish is ignored while an animation on screen still plays, such as the previous
    // animation finishing after playAnimation switched to a new one.
    if (current && !current->animationPaused())
        return;
    // The hook answers whether the start image should come back.
    bool showStartImage = characterAnimationDidFinish(animation);
    if (shouldStopPlayingAudioAfterAnimation(animation))
        stopPlayingAudio();
    // Each finish schedules the next idle step in place of any pending one.
    scheduleAppLoop();
    if (showStartImage && m_myAnimatedView)
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
}

bool SimpleAnimationViewController::animationPlaySound(const std::string& path)
{
    if (!m_audioController)
        return false;
    m_audioController->playSoundFromFile(path);
    // Answers whether the player's queue started after the request.
    return m_audioController->player()->WasQueueStarted();
}

// ---- The application's notifications

void SimpleAnimationViewController::processNotificationResignActive(const platform::Notification&)
{
    // Remembers whether the scene was already paused, so becoming active resumes only a scene that
    // this resign paused.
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
    // The scene is paused before the subclass's termination handling runs.
    pauseAnimations();
    applicationWillTerminate(notification);
}

// ---- Touches

void SimpleAnimationViewController::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    // Places are taken in the root view, and times are monotonic seconds.
    m_touches.began(touches, view().get(), platform::Clock::monotonic());
}

void SimpleAnimationViewController::touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    // The character is the animation view, so only fingers in it can become drags.
    m_touches.moved(touches, view().get(), m_myAnimatedView.get(), platform::Clock::monotonic(),
        [this](platform::Touch& touch, TouchS& entry, platform::Point point) {
            touchesInCharacterMoved(&touch, &entry, point);
        });
}

// No elsewhere report is given, so a finger that lifts outside the animation view only finishes
// its entry.
void SimpleAnimationViewController::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent&)
{
    // A finger that lifts outside the animation view only finishes its entry.
    m_touches.ended(
        touches, m_myAnimatedView.get(),
        [this](platform::Touch& touch, TouchS* entry) { touchLiftedOnCharacter(touch, entry); }, nullptr);
}

// ---- Template operations a subclass must provide

void SimpleAnimationViewController::initCharacterViews() { mustOverride("initCharacterViews"); }
// mustOverride never returns, so the hooks with a result never reach the end of their bodies.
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
