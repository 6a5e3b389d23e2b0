/*
 * Runs the talking character's scene: it builds the controls and views, drives the listen–talk
 * cycle through the audio controller, decides which animation may play, and at startup hands the
 * screen to the news splash or the apps grid first. Control moves through named tasks on the main
 * run loop (the capture and playback polls, the delayed listening resume, tap decisions, the grid
 * and news retries). pauseAnimations cancels all of them, and resumeAnimations starts capture
 * again. The sound processor keeps only a raw pointer to the talk animation and shares its lock
 * with it, so any change of talk animation or audio controller rewires both. Views are built in
 * two stages: loadView makes zones and placeholders, and initViews makes the real scene once the
 * splash or grid is gone. The destructor clears every delegate, target and observer that points
 * back at the scene.
 */
#include "Classes/Scenes/MimbletViewController.h"

#include "Classes/AboutView/VellmarkAboutViewController.h"
#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/QzMimoAnalitics.h"
#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/SpeakHereController.h"
#include "Classes/Engine/TalkAnimation.h"
#include "Classes/Engine/UIDeviceHardware.h"
#include "Classes/Promo/AppsGridController.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/VellmarkNews.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/SceneControlFrames.h"
#include "Classes/Scenes/TouchS.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Store/CharacterStatus.h"
#include "Classes/Store/RewardsBubbleManager.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/View.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

// The names of the scene's run-loop tasks: cancelPrevious with a name drops the pending tasks of
// that name, and cancelAll(this) drops them all.
const char* const kCheckIfDoneRecording = "checkIfDoneRecording";
const char* const kCheckIfDonePlaying = "checkIfDonePlaying";
const char* const kResumeListeningFlag = "resumeListeningFlag";
const char* const kStartRecordingAfterInt = "startRecordingAfterInt";
const char* const kCheckIfHitTouch = "checkIfHitTouch";
const char* const kShowAppsGrid = "showAppsGrid";
const char* const kHandleStartUrl = "handleStartUrl";
const char* const kNewsSplashReady = "VellmarkNewsNewSplashScreenReady";

// The banners' container spans the top of the screen over the character and the controls' corner. Where it
// shows no banner it takes no touch: a finger there reaches whatever is under it.
class AdContainerView : public platform::View {
public:
    using platform::View::View;
    // When the point lands on the container itself, the result is null, so the touch goes to
    // whatever lies below; a hit on a banner inside the container is returned as usual.
    platform::View* hitTest(platform::Point point) override
    {
        platform::View* hit = platform::View::hitTest(point);
        return hit == this ? nullptr : hit;
    }
};

} // namespace

MimbletViewController::MimbletViewController()
{
    // viewDidLoad sets the added and variable idle times again each time the view loads.
    setRandomAnimationDelay(kRandomAnimationDelay);
    setRandomAnimationDelayAddedTime(kIdleAddedTime);
    setRandomAnimationDelayVariableTime(kIdleVariableTime);
}

MimbletViewController::~MimbletViewController()
{
    // Pending tasks go first, so none can run against the scene while it is torn down.
    platform::RunLoop::main().cancelAll(this);
    // The social client's delegates were set only when a start address was handled, and only then
    // are they forgotten.
    if (m_socialSessionDelegateSet)
        ShareMainView::sharedFacebook()->forgetDelegates(this, nullptr, nullptr);
    // A delegate is cleared only while it is still this scene, so a newer owner's delegate is left
    // alone.
    if (std::shared_ptr<AppsGridNews> grid = m_gridNews.lock(); grid && grid->delegate() == this)
        grid->setDelegate(nullptr);
    if (m_gridViewController && m_gridViewController->delegate() == this)
        m_gridViewController->setDelegate(nullptr);
    if (std::shared_ptr<VellmarkNews> news = VellmarkNews::sharedNews(); news->delegate() == this)
        news->setDelegate(nullptr);
    forgetRecordingControls();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_vellmarkAboutViewController)
        m_vellmarkAboutViewController->setDelegate(nullptr);
    // The controls may outlive the scene in a view someone still holds: they must not call it.
    for (const auto* control : {&m_recordVideoButton, &m_aboutButton, &m_btnGrid, &m_btnHead, &m_btnStomach})
        if (*control)
            (*control)->removeTarget(this);
    // The animations outlive the scene only in their other owners' hands: they must not call it back.
    forgetAnimations();
    forgetAnimation(m_talkAnimation);
    forgetAnimation(m_listeningAnim);
    forgetAnimation(m_recAnimation);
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

// ---- Construction and the view's life

void MimbletViewController::initWithNibName()
{
    // viewDidLoad calls this each time the view loads, including after an unload, but the
    // character controller is set up once.
    if (m_initialised)
        return;
    m_initialised = true;
    initCharacterController();
}

void MimbletViewController::loadView()
{
    // In place of the scene's nib: the controls it supplies, in the frames of the device kind.
    bool tablet = platform::Screen::main().isTablet();
    platform::Rect screen = platform::Screen::main().bounds();
    auto root = std::make_shared<platform::View>(screen);
    // The layout is read again at each load; an empty layout gives no zones.
    m_sceneLayout = SceneLayout::load();

    m_backgroundImage = std::make_shared<platform::ImageView>(screen);
    // The background shows the start image until initViews drops it, once the animated view is in
    // place.
    m_backgroundImage->setContentMode(platform::ContentMode::AspectFit);
    root->addSubview(m_backgroundImage);

    // The head and belly are zones: their buttons are never seen and leave every finger to the character.
    auto zoneButton = [&](const char* zone, void (MimbletViewController::*action)()) {
        auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
        // A zone the layout lacks leaves the button at its default frame. An empty layout has no
        // zones at all, so only a non-empty layout missing a zone is logged.
        if (std::optional<platform::Rect> frame = m_sceneLayout.zone(zone))
            button->setFrame(*frame);
        else if (!m_sceneLayout.isEmpty())
            platform::log("MimbletViewController: the layout has no \"%s\" zone\n", zone);
        button->setHidden(true);
        button->setUserInteractionEnabled(false);
        // The member pointer is captured, so each zone button calls its own touch handler.
        button->addTarget(this, platform::ControlEvent::TouchUpInside, [this, action] { (this->*action)(); });
        root->addSubview(button);
        return button;
    };
    m_btnHead = zoneButton("head", &MimbletViewController::touchHead);
    m_btnStomach = zoneButton("stomach", &MimbletViewController::touchStomach);

    m_btnGrid = platform::Button::buttonWithType(platform::ButtonType::Custom);
    m_btnGrid->setFrame(gridButtonFrame(tablet));
    // The grid button stays hidden until setGridButton finds an icon image.
    m_btnGrid->setHidden(true);
    m_btnGrid->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { showGrid(); });
    root->addSubview(m_btnGrid);

    m_aboutButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
    m_aboutButton->setFrame(aboutButtonFrame(tablet));
    m_aboutButton->setImage(platform::Image::named(tablet ? "Info2Ipad.png" : "Info2.png"));
    m_aboutButton->setHidden(true);
    m_aboutButton->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { showAbout(); });
    root->addSubview(m_aboutButton);

    // A stand-in until initViews makes the real record button in its place.
    m_recordVideoButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
    m_recordVideoButton->setFrame(recordButtonFrame(tablet));
    root->addSubview(m_recordVideoButton);

    // The status label is 30 points tall and runs along the bottom edge: on a 320×480 screen its
    // frame is (0, 450, 320, 30).
    m_lblStatus = std::make_shared<platform::Label>(platform::Rect(0, screen.height() - 30, screen.width(), 30));
    m_lblStatus->setHidden(true);
    root->addSubview(m_lblStatus);

    setView(root);
}

void MimbletViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    initWithNibName();
    // The grid object is kept weakly, so the destructor can check that its delegate is still this
    // scene.
    m_gridNews = AppsGridNews::sharedAppsGridNews();
    AppsGridNews::sharedAppsGridNews()->setDelegate(this);
    platform::Size screen = platform::Screen::main().size();
    m_screenWidth = int32_t(screen.width);
    m_screenHeight = int32_t(screen.height);
    m_modelType = getDeviceType();
    setRandomAnimationDelayAddedTime(kIdleAddedTime);
    setRandomAnimationDelayVariableTime(kIdleVariableTime);
    // The violence setting counts as on when the user default is absent.
    m_violenceEnabled = platform::UserDefaults::standard().boolForKey("violence_enabled", true);
    loadAnimations();
    if (m_lblStatus)
        m_lblStatus->setHidden(true);
    m_touches.reserve(10);
    // Only the first load waits for a splash or the grid; a load after an unload rebuilds the
    // views at once.
    if (!m_didViewUnload) {
        // A pending news splash, else the apps grid, comes first; the views are built when it closes (or at
        // once without a grid, and after a launch by URL).
        std::shared_ptr<VellmarkNews> news = VellmarkNews::sharedNews();
        if (news->hasPendingNewsToShow()) {
            // The splash gets the scene as its parent; the views are built in
            // VellmarkNewsDidClose.
            news->showPendingNews(shared_from_this());
            return;
        }
        if (!m_didStartViaOpenURL) {
            // showAppsGrid builds the views itself when the grid has fewer than two apps.
            platform::RunLoop::main().performAfter(this, kShowAppsGrid, kShowGridDelay, [this] { showAppsGrid(); });
            return;
        }
    }
    // Reached after an unload or after a launch by address.
    initViews();
}

void MimbletViewController::viewDidUnload()
{
    platform::ViewController::viewDidUnload();
    // The flag is set first: the next viewDidLoad then builds at once, and initViews treats that
    // build as no first build.
    m_didViewUnload = true;
    // An animation still drawing into the animation view must not outlive it.
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    // The animated view is dropped here too, so the next initViews, which stops early while one
    // exists, builds everything again.
    forgetControls();
    dropView(m_backgroundImage);
    dropView(m_myAnimatedView);
    dropView(m_adParentView);
    m_aboutView.reset();
    m_aboutTextView.reset();
    if (m_vellmarkAboutViewController) {
        m_vellmarkAboutViewController->setDelegate(nullptr);
        m_vellmarkAboutViewController.reset();
    }
    m_touches.clear();
}

void MimbletViewController::forgetControls()
{
    // Any control is unhooked from the scene before it leaves its superview, so a holder that
    // still keeps it cannot call the scene.
    auto forget = [this](auto& control) {
        if (!control)
            return;
        control->removeTarget(this);
        control->removeFromSuperview();
        control.reset();
    };
    forget(m_btnHead);
    forget(m_btnStomach);
    forget(m_btnGrid);
    forget(m_aboutButton);
    forget(m_recordVideoButton);
    dropView(m_countDownBackdrop);
    dropView(m_countDownLabel);
    dropView(m_lblStatus);
}

// ---- Building

void MimbletViewController::initViews()
{
    std::shared_ptr<platform::View> root = view();
    // initViews is reached from viewDidLoad, the grid's close, the news close and the small-grid
    // path; an existing animated view marks the scene as built, so the later calls do nothing.
    if (m_myAnimatedView)
        return;
    bool tablet = platform::Screen::main().isTablet();
    // After an unload, animations are not paused and resumed again here, and the microphone alert
    // is not shown a second time.
    bool firstBuild = !m_didViewUnload;

    // The placeholder made in loadView is removed and its target cleared before the real record
    // button takes its place.
    if (m_recordVideoButton) {
        m_recordVideoButton->removeTarget(this);
        m_recordVideoButton->removeFromSuperview();
    }
    m_recordVideoButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
    setRandomAnimationDelay(kRandomAnimationDelay);
    // This also makes the countdown label when it is missing, which the styling below needs.
    positionRecordAndAboutButton();
    if (tablet)
        m_recButtonAnimImages = {"RecButton0-120.png", "RecButton2-120.png"};
    else
        m_recButtonAnimImages = {"RecButton0.png", "RecButton2.png"};
    setRecButtonImage(tablet ? "RecButton1-120.png" : "RecButton1.png", false);
    initCharacterViews();
    m_recordVideoButton->setContentMode(platform::ContentMode::ScaleToFill);
    m_recordVideoButton->setHidden(false);
    m_recordVideoButton->setTitleColor(platform::Color::black());
    m_recordVideoButton->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { toggleRecording(); });
    root->addSubview(m_recordVideoButton);
    if (m_aboutButton)
        m_aboutButton->setHidden(false);
    if (m_lblStatus)
        m_lblStatus->setHidden(true);
    m_countDownLabel->setFont(platform::Font::boldSystemFont(20));
    m_countDownLabel->setTextColor(platform::Color{138 / 255.0f, 1 / 255.0f, 1 / 255.0f, 1});
    m_countDownLabel->setTextAlignment(platform::TextAlignment::Center);
    m_countDownLabel->setOpaque(false);
    m_countDownLabel->setBackgroundColor(platform::Color::clear());
    if (!m_countDownBackdrop) {
        // The backdrop's frame comes from the label's frame. It is made again after an unload,
        // because forgetControls drops it.
        m_countDownBackdrop = std::make_shared<platform::View>(countdownPlateFrame(m_countDownLabel->frame()));
        m_countDownBackdrop->setBackgroundColor(platform::Color{1, 0.97f, 0.9f, 0.92f});
        m_countDownBackdrop->layer().setCornerRadius(tablet ? 8 : 6);
        m_countDownBackdrop->setUserInteractionEnabled(false);
    }
    // The backdrop shows only while the countdown label has text.
    m_countDownBackdrop->setHidden(m_countDownLabel->text().empty());
    root->addSubview(m_countDownBackdrop);
    root->addSubview(m_countDownLabel);

    setGridButton();
    // The first build starts paused; resumeAnimations below, after the audio controller exists,
    // starts capture and the idle loop.
    if (firstBuild)
        m_animationsPaused = true;
    root->setBackgroundColor(platform::Color{0, 0.3f, 0, 1});

    // From here on the animated view being set marks the scene as built.
    m_myAnimatedView = makeAnimatedView();

    // The audio controller is made once and survives view unloads. The talk animation gets the
    // processor's lock before the processor gets its raw pointer.
    if (!m_audioController) {
        m_audioController = std::make_unique<SpeakHereController>();
        SoundProcessing* processor = m_audioController->recorder()->GetSoundProcessing();
        if (m_talkAnimation)
            m_talkAnimation->setLock(&processor->GetLock());
        processor->SetTalkAnimation(m_talkAnimation.get());
        m_audioController->setDelegate(this);
        observePlaybackQueue();
        if (firstBuild)
            resumeAnimations();
        observeApplication();
    }

    root->addSubview(m_myAnimatedView);
    // The animated view sits behind every control.
    root->sendSubviewToBack(m_myAnimatedView.get());

    // On the first build only, with no audio input, the user is asked to plug in a microphone.
    if (firstBuild && !m_audioController->audioInputAvailable()) {
        auto alert = std::make_shared<platform::AlertView>("", platform::localized("Plug in your microphone..."),
            nullptr, platform::localized("OK"));
        alert->show();
    }

    dropView(m_backgroundImage);
    // The ads come after the animated view is in place, because the container is inserted just
    // above it.
    initAds();
    toggleAllControls(true);
    // Reset so that a later unload and reload is again told apart from this build.
    m_didViewUnload = false;
    // A launch by the social sign-on's return: the address completes the login, which resumes the share.
    // On the next turn: the scene is in the window by then, so the share screen can be presented.
    if (MimbletAppDelegate* app = MimbletAppDelegate::shared(); app && app->startUrl()) {
        std::string url = *app->startUrl();
        // The address is copied into the task, which runs on a later turn of the run loop.
        platform::RunLoop::main().performAfter(this, kHandleStartUrl, 0, [this, url] {
            std::shared_ptr<platform::SocialClient> facebook = ShareMainView::sharedFacebook();
            facebook->setSessionDelegate(this);
            // With this flag set, the destructor forgets the social client's delegates.
            m_socialSessionDelegateSet = true;
            facebook->handleOpenURL(url);
        });
    }
    if (MimbletAppDelegate* app = MimbletAppDelegate::shared()) {
        if (const std::shared_ptr<CharacterStatus>& status = app->characterStatus()) {
            // Reward bubbles are allowed only now that the scene is built.
            status->setCanShowRewardsBubble(true);
            status->checkForPendingRewardsToShowInViewController(this);
        }
    }
}

void MimbletViewController::didHideRewardsBubble()
{
    // The status's push flag is cleared first; the news call returns at once when no splash is
    // pending.
    if (MimbletAppDelegate* app = MimbletAppDelegate::shared())
        if (const std::shared_ptr<CharacterStatus>& status = app->characterStatus())
            status->clearDidReceivePushNotification();
    // News that waited for the bubble comes now.
    VellmarkNewsNewSplashScreenReady();
}

void MimbletViewController::loadAnimations()
{
    loadAnimationListOnce();
    // The start image goes into the background only while it exists, which is before initViews
    // drops it.
    if (m_backgroundImage)
        m_backgroundImage->setImage(SoundAnimation::animationStartImage());
    resetIdleAnimationTimer(false);
}

void MimbletViewController::setTalkAnimation(std::shared_ptr<TalkAnimation> animation)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    // When the old talk animation is playing, it is paused and the new one (possibly null) becomes
    // the current animation.
    if (m_talkAnimation && current == m_talkAnimation) {
        m_talkAnimation->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    // The same animation again needs no rewiring.
    if (animation == m_talkAnimation)
        return;
    if (m_audioController) {
        // The processor keeps only a plain pointer: it must never be left with one that is released.
        SoundProcessing* processor = m_audioController->recorder()->GetSoundProcessing();
        // The new animation takes the lock before the processor points to it, and the old one lets
        // go of the lock only afterwards.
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
    // The delegate is set before the animation is kept, so a replay reports its end to the scene.
    if (animation)
        animation->setDelegate(this);
    m_recAnimation = std::move(animation);
}

void MimbletViewController::setListeningAnim(std::shared_ptr<SoundAnimation> animation)
{
    std::shared_ptr<SoundAnimation> current = currAnimation();
    // As with the talk animation, a playing listening animation is paused and replaced as the
    // current one.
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
    // False for a null animation, a missing list or an empty list.
    return animation && animation->soundFilenames() && !animation->soundFilenames()->empty();
}

void MimbletViewController::schedulePoll(Poll poll)
{
    // Exactly one poll is pending while the cycle runs, however the cycle was restarted.
    cancelRecordingLoop();
    if (poll == Poll::Playing)
        platform::RunLoop::main().performAfter(this, kCheckIfDonePlaying, kPollInterval,
            [this] { checkIfDonePlaying(); });
    else
        platform::RunLoop::main().performAfter(this, kCheckIfDoneRecording, kPollInterval,
            [this] { checkIfDoneRecording(); });
}

void MimbletViewController::record()
{
    // Nothing starts while paused; with capture stopped and no audio input, capture is not
    // started.
    if (m_animationsPaused || !m_audioController)
        return;
    if (!isCaptureRunning() && !m_audioController->audioInputAvailable())
        return;
    m_audioController->record();
    std::shared_ptr<SoundAnimation> current = currAnimation();
    // Listening is allowed unless the current animation plays a sound of its own and is running;
    // in that case input is ignored and the buffer cleared.
    bool allow = !(current && hasSoundFileNames(current.get()) && !current->animationPaused());
    setShouldListenFlag(allow);
    // The idle loop and the first poll start only when capture really runs.
    if (isCaptureRunning()) {
        appLoop();
        checkIfDoneRecording();
    }
    updateStatus();
}

void MimbletViewController::checkIfDoneRecording()
{
    // While paused no poll is scheduled, so the cycle stops until resumeAnimations calls record
    // again.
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
        // The listening animation starts once speech has begun and not yet ended, unless listening
        // or talking already plays.
        if (!m_droppedSpeechPending && processor->IsSpeechStarted() && !processor->IsSpeechEnded()
            && current != m_listeningAnim && current != m_talkAnimation) {
            playListenAnimation();
        }
        Poll next = Poll::Capture;
        // A reply is ready: listening is marked as stopped, and the playback poll follows when the
        // talk animation starts. When it cannot start, the reply is dropped and capture polling
        // goes on.
        if (recorder->IsTalkBufferReady()) {
            AnimRecording::sharedRecording().markListeningStop();
            if (playTalkAnimation())
                next = Poll::Playing;
            else
                signalClearSoundProcessingBuffer();
        }
        // When capture is not running, no poll is scheduled and the cycle waits for the next
        // record call.
        schedulePoll(next);
    }
    updateStatus();
}

bool MimbletViewController::playListenAnimation()
{
    // canPlayAnimation may clear the speech buffer as it refuses.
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
    // Audio already playing stops first; the capture check comes after it, so a stopped capture
    // still ends the player.
    stopPlayingAudio();
    if (!isCaptureRunning())
        return false;
    m_audioController->record();
    // The player is set up from the captured buffer before the talk animation and playback start.
    m_audioController->setupPlayerWithRecordBuffer();
    playAnimation(m_talkAnimation);
    m_audioController->play();
    return true;
}

void MimbletViewController::checkIfDonePlaying()
{
    if (!m_audioController)
        return;
    // A started queue means the reply still plays, so the poll repeats.
    if (m_audioController->player()->WasQueueStarted()) {
        schedulePoll(Poll::Playing);
    } else {
        // The current animation is read before the talk animation is paused and reset, so the test
        // below still sees whether talking was under way.
        std::shared_ptr<SoundAnimation> current = currAnimation();
        if (m_talkAnimation) {
            m_talkAnimation->setAnimationPaused(true);
            m_talkAnimation->resetAnimation();
        }
        resetIdleAnimationTimer(false);
        // When the character has not finished talking, the poll repeats instead of restarting
        // capture.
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
    // Only an interrupted listening animation matters here.
    if (!current || current != m_listeningAnim)
        return;
    AnimRecording::sharedRecording().markListeningStop();
    // When listening is replaced by another animation while capture runs, capture is asked again
    // now and retried after kRestartCaptureDelay. The retry records only when capture has stopped
    // and the scene is not paused.
    if (next != m_listeningAnim.get() && isCaptureRunning()) {
        record();
        platform::RunLoop::main().performAfter(this, kStartRecordingAfterInt, kRestartCaptureDelay,
            [this] { startRecordingAfterInt(); });
    }
}

void MimbletViewController::startRecordingAfterInt()
{
    if (!isCaptureRunning() && !m_animationsPaused)
        record();
}

void MimbletViewController::setShouldListenFlag(bool allow)
{
    // Any pending resume is cancelled first, so an earlier allow cannot turn input back on after a
    // later deny.
    platform::RunLoop::main().cancelPrevious(this, kResumeListeningFlag);
    m_shouldListenFlag = allow;
    // An allow turns input back on only after kResumeListeningDelay; a deny ignores input at once
    // and drops what was heard.
    if (allow) {
        platform::RunLoop::main().performAfter(this, kResumeListeningFlag, kResumeListeningDelay,
            [this] { resumeListeningFlag(); });
        return;
    }
    if (m_audioController)
        m_audioController->recorder()->SetIgnoreInput(true);
    clearSoundProcesingBuffer();
}

void MimbletViewController::stopListening(bool stop) { setShouldListenFlag(!stop); }

void MimbletViewController::resumeListeningFlag()
{
    // A resume that fires while paused or without a controller leaves input ignored.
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
        // The ready flag is cleared before and again after the speech-ended flag: that is the drop's
        // order, which guards a callback running between the two; under the lock the second clear
        // changes nothing, and it stays.
        recorder->SetTalkBufferReady(false);
        processor->SetSpeechEnded(false);
        recorder->SetTalkBufferReady(false);
    }
    // Read in checkIfDoneRecording: until the processor shows no started speech, the dropped
    // speech cannot start the listening animation.
    m_droppedSpeechPending = true;
}

void MimbletViewController::stopPlayingAudio()
{
    // Nothing happens unless a play queue was started; when one was, the recording's audio from
    // this point on is cleared after the queue stops.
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
        // Listening wins over playing. With capture running and input taken, the text reads like
        // "Listening... (PD=120,PS=3.5)". Without a controller it is just "...".
        if (recorder->IsRunning() && !recorder->IsIgnoringInput())
            text = "Listening...";
        else if (m_audioController->player()->IsRunning())
            text = "Playing...";
        SoundProcessing::PitchStatus pitch = recorder->GetSoundProcessing()->GetPitchStatus();
        char values[64];
        // snprintf bounds the pitch text to the 64-byte buffer.
        std::snprintf(values, sizeof values, " (PD=%d,PS=%.1f)", pitch.detectedPitch, double(pitch.pitchSemiTones));
        text += values;
    }
    m_statusText = text;
    if (m_lblStatus)
        m_lblStatus->setText(m_statusText);
}

void MimbletViewController::resetIdleTimer()
{
    // Toggling the flag restarts the screen's auto-lock countdown.
    setIdleTimerDisabled(true);
    setIdleTimerDisabled(false);
}

void MimbletViewController::startAudioRecording()
{
    // While capturing, what was heard is dropped and a poll runs now; otherwise capture starts.
    if (isCaptureRunning()) {
        signalClearSoundProcessingBuffer();
        checkIfDoneRecording();
    } else {
        record();
    }
}

void MimbletViewController::stopAudioRecording()
{
    // The polls and the delayed restart go before capture stops, so none of them can start it
    // again.
    cancelRecordingLoop();
    platform::RunLoop::main().cancelPrevious(this, kStartRecordingAfterInt);
    if (isCaptureRunning())
        m_audioController->stopRecord();
}

void MimbletViewController::startRecordingLoop()
{
    // The old polls are cancelled before the new poll starts, so only one stays pending.
    cancelRecordingLoop();
    checkIfDoneRecording();
}

void MimbletViewController::cancelRecordingLoop()
{
    platform::RunLoop::main().cancelPrevious(this, kCheckIfDoneRecording);
    platform::RunLoop::main().cancelPrevious(this, kCheckIfDonePlaying);
}

bool MimbletViewController::didDetectTalk() const
{
    return m_audioController && m_audioController->recorder()->GetSoundProcessing()->IsSpeechStarted();
}

// ---- The animation gate

bool MimbletViewController::canPlayAnimation(SoundAnimation* animation)
{
    // Without an audio controller no animation plays.
    if (!m_audioController)
        return false;
    std::shared_ptr<SoundAnimation> current = currAnimation();
    bool voiceAnimation = animation && (animation == m_talkAnimation.get() || animation == m_listeningAnim.get());
    // A voice animation is refused while the current animation plays its own sound.
    if (voiceAnimation && current && !current->animationPaused() && hasSoundFileNames(current.get())) {
        // The character is busy with a sound of its own: what was said meanwhile is dropped.
        signalClearSoundProcessingBuffer();
        return false;
    }
    // The character's own rules come next.
    if (!canPlayCharacterAnimation(animation))
        return false;
    // While a replay is current, another animation may play only once the replay has paused.
    if (current && current == m_recAnimation)
        return current->animationPaused();
    return true;
}

void MimbletViewController::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    // animationToPlay picks the animation actually played; null plays nothing.
    std::shared_ptr<SoundAnimation> chosen = animationToPlay(animation);
    if (!chosen)
        return;
    bool hasSound = hasSoundFileNames(chosen.get());
    bool mayListen = shouldListenDuringAnimation(chosen.get());
    // Audio is stopped and a listening interruption checked while the old animation is still
    // current, because the interruption check reads the current animation.
    stopPlayingAudio();
    checkForListeningAnimationInteruption(chosen.get());
    if (shouldResetIdleAnimationTimer(chosen.get()))
        resetIdleAnimationTimer(false);
    // Listening stops when the chosen animation has its own sound or must not listen.
    stopListening(hasSound || !mayListen);
    if (std::shared_ptr<SoundAnimation> current = currAnimation())
        current->setAnimationPaused(true);
    // The old animation is paused before the switch, so only one animation plays into the view.
    m_currAnimation = chosen;
    // The animated view is null before initViews.
    chosen->play(m_myAnimatedView.get());
    updateStatus();
    updateGlassVisible();
}

// ---- The idle loop

void MimbletViewController::appLoop()
{
    // Nothing while the voice player runs: a reply, or the sound of an animation.
    if (m_animationsPaused || animationIsAudioPlaying() || currentAnimationPlays())
        return;
    // Reached only when nothing plays, so a random animation never cuts into another one.
    playRandomAnimation();
}

// ---- Pause and resume

void MimbletViewController::pauseAnimations(bool deactivate)
{
    // The paused flag is set before audio and capture stop, so any poll or callback that checks it
    // does nothing.
    setIdleTimerDisabled(false);
    m_animationsPaused = true;
    if (m_audioController) {
        stopPlayingAudio();
        if (isCaptureRunning())
            m_audioController->stopRecord();
    }
    // Every task is dropped, including a pending grid, news retry or start-address task.
    platform::RunLoop::main().cancelAll(this);
    pauseCharacterAnimations();
    m_touches.clear();
    stopCurrentAnimation();
    // The audio session is deactivated only on request; the news takeover keeps it.
    if (deactivate && m_audioController)
        m_audioController->activateAudioSession(false);
}

void MimbletViewController::resumeAnimations()
{
    if (holdResumeWhileInactive())
        return;
    // Each resume starts a fresh recording.
    AnimRecording::sharedRecording().reInitForNewRecording();
    setIdleTimerDisabled(false);
    m_animationsPaused = false;
    if (m_audioController) {
        // The session type is set before capture restarts.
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
    // A finish report counts only while the current animation exists and is paused.
    if (!current || !current->animationPaused())
        return;
    bool showStartImage = characterAnimationDidFinish(animation);
    // The character's scene went on with another animation (or this one again): its end is handled.
    if (currAnimation() != current || !current->animationPaused())
        return;
    if (shouldStopPlayingAudioAfterAnimation(animation))
        stopPlayingAudio();
    bool isReplay = animation && animation == m_recAnimation.get();
    // The start image comes back only after non-replay animations, and only when the character
    // asks for it; it also becomes a frame of the recording.
    if (!dynamic_cast<RecordingAnimation*>(animation) && showStartImage) {
        if (m_myAnimatedView)
            m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        AnimRecording::sharedRecording().addImage(SoundAnimation::animationStartImagePath());
    }
    // A replay's end leads to stopAnimationReplay, and no idle loop follows.
    if (isReplay) {
        stopAnimationReplay();
        return;
    }
    updateGlassVisible();
    // Listening denied during the animation is allowed again.
    if (!m_shouldListenFlag)
        setShouldListenFlag(true);
    scheduleAppLoop();
}

bool MimbletViewController::animationPlaySound(const std::string& path)
{
    if (!m_audioController)
        return false;
    // An animation's sound pauses the talk animation.
    if (m_talkAnimation)
        m_talkAnimation->setAnimationPaused(true);
    AQPlayer* player = m_audioController->player();
    if (player->IsRunning())
        play();
    // The old queue is disposed and a new one is made for the file and played; the result tells
    // whether that queue started.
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
    // Any non-looping playback counts as the finishing stage.
    return m_audioController && !m_audioController->player()->IsLooping();
}

void MimbletViewController::audioInputChanged(SpeakHereController* controller)
{
    (void)controller;
    if (m_animationsPaused || !m_audioController)
        return;
    bool capturing = isCaptureRunning();
    // When input appears, capture starts unless it already runs or the player is busy; when input
    // is lost during capture, record is called again.
    if (m_audioController->audioInputAvailable()) {
        if (!capturing && !m_audioController->player()->IsRunning())
            record();
    } else if (capturing) {
        record();
    }
}

// ---- Controls

void MimbletViewController::positionRecordAndAboutButton()
{
    bool tablet = platform::Screen::main().isTablet();
    platform::Rect record = recordButtonFrame(tablet);
    if (m_recordVideoButton)
        m_recordVideoButton->setFrame(record);
    if (m_aboutButton)
        m_aboutButton->setFrame(aboutButtonFrame(tablet));
    // The countdown label is made once, under the record button: on tablets 24 points tall at its
    // bottom edge, on phones 20 tall and 5 points up. A phone record frame with minX 10, maxY 60
    // and width 50 gives (10, 55, 50, 20).
    if (!m_countDownLabel) {
        platform::Rect countdown = tablet ? platform::Rect(record.minX(), record.maxY(), record.width(), 24)
                                          : platform::Rect(record.minX(), record.maxY() - 5, record.width(), 20);
        m_countDownLabel = std::make_shared<platform::Label>(countdown);
    }
}

void MimbletViewController::setGridButton()
{
    if (!m_btnGrid)
        return;
    // Null while the image is still on its way: gridIconIsAvailable follows its arrival.
    std::shared_ptr<platform::Image> image = AppsGridNews::sharedAppsGridNews()->getGridItemButtonImage();
    m_btnGrid->setContentMode(platform::ContentMode::AspectFit);
    m_btnGrid->setClipsToBounds(true);
    m_btnGrid->setTitle("");
    m_btnGrid->setBackgroundImage(image);
    m_btnGrid->setImage(nullptr);
    // The button is hidden while the controls are hidden or the icon has not arrived.
    m_btnGrid->setHidden(m_basicControlsHidden || !image);
}

void MimbletViewController::showGridButton()
{
    if (!m_btnGrid)
        return;
    m_btnGrid->setFrame(gridButtonFrame(platform::Screen::main().isTablet()));
    // The button shows only once it has an icon; before that it stays hidden.
    if (m_btnGrid->backgroundImageForState(platform::ControlStateNormal))
        m_btnGrid->setHidden(false);
}

void MimbletViewController::toggleAllControls(bool show)
{
    if (m_recordVideoButton)
        m_recordVideoButton->setHidden(!show);
    toggleControls(show);
}

void MimbletViewController::toggleControls(bool show)
{
    // setGridButton reads this flag, so an icon that arrives while the controls are hidden does
    // not show the button.
    m_basicControlsHidden = !show;
    toggleCharacterControls(show);
    if (m_aboutButton)
        m_aboutButton->setHidden(!show);
    if (show)
        showGridButton();
    else if (m_btnGrid)
        m_btnGrid->setHidden(true);
}

bool MimbletViewController::canMakeAction() const { return !isDisappearing(); }

void MimbletViewController::showGrid()
{
    // No grid while a modal is up or while a recording runs.
    if (modalViewController() || AnimRecording::sharedRecording().isRecording())
        return;
    QzAnalitics::event("GridShow");
    platform::RunLoop::main().performAfter(this, kShowAppsGrid, kShowGridActionDelay, [this] { showAppsGrid(); });
}

void MimbletViewController::touchHead()
{
    // The touch is logged even when no head animation exists.
    QzMimoAnalitics::logUITouch("head");
    if (m_animHead)
        playAnimation(m_animHead);
}

void MimbletViewController::touchStomach()
{
    QzMimoAnalitics::logUITouch("stomach");
    if (m_animStomach)
        playAnimation(m_animStomach);
}

void MimbletViewController::showAppsGrid()
{
    auto grid = std::make_shared<AppsGridController>();
    // A grid of fewer than two apps is not shown: the scene is built at once.
    if (grid->gridItems().size() < 2) {
        initViews();
        return;
    }
    // Animations are paused before the grid appears; appGridDidClose resumes them.
    if (!m_animationsPaused)
        pauseAnimations();
    grid->setDelegate(this);
    if (platform::Screen::main().isTablet()) {
        grid->setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
        grid->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    } else {
        grid->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    }
    // Kept so the news splash can take the grid down, and so the destructor can clear its
    // delegate.
    m_gridViewController = grid;
    presentModalViewController(std::move(grid), true);
}

void MimbletViewController::appGridDidClose()
{
    m_gridViewController.reset();
    // The views are built before resuming, because resuming starts capture through the audio
    // controller that initViews makes.
    initViews();
    if (m_animationsPaused)
        resumeAnimations();
}

void MimbletViewController::cancelPendingGridAnimation()
{
    platform::RunLoop::main().cancelPrevious(this, kShowAppsGrid);
}

void MimbletViewController::VellmarkNewsNewSplashScreenReady()
{
    std::shared_ptr<VellmarkNews> news = VellmarkNews::sharedNews();
    // Nothing pending: the bubble or retry that called this does nothing.
    if (!news->hasPendingNewsToShow())
        return;
    // A grid still scheduled is dropped so it cannot open over the splash.
    cancelPendingGridAnimation();
    if (m_gridViewController) {
        // A grid still on its way in cannot be taken down yet.
        if (!m_gridViewController->didAppear()) {
            // The check is tried again every half second until the grid has appeared.
            platform::RunLoop::main().performAfter(this, kNewsSplashReady, 0.5,
                [this] { VellmarkNewsNewSplashScreenReady(); });
            return;
        }
        // The grid's delegate is cleared before the dismissal, so its close cannot reach
        // appGridDidClose and build the views under the splash.
        m_gridViewController->setDelegate(nullptr);
        dismissModalViewControllerAnimated(false);
        m_gridViewController.reset();
    }
    // The audio session stays active while the splash shows.
    if (!m_animationsPaused)
        pauseAnimations(false);
    // A bubble under the splash waits for it to close before it hides itself.
    RewardsBubbleManager::sharedManager().cancelRewardsBubblesAutoHide();
    news->showPendingNews(shared_from_this());
}

void MimbletViewController::VellmarkNewsDidClose()
{
    // The views are built, or nothing happens when they exist, and the bubble auto-hide paused for
    // the splash comes back.
    initViews();
    if (m_animationsPaused)
        resumeAnimations();
    RewardsBubbleManager::sharedManager().resumeRewardsBubblesAutoHide();
}

void MimbletViewController::gridIconIsAvailable()
{
    setGridButton();
    // New grid data can bring a new icon and a new ad provider list.
    refreshAdProvidersFromGrid();
}

// ---- The ad container

platform::Rect MimbletViewController::adParentFrame() const
{
    // Tablets get a 748×110 strip at x 10; phones get 320×50 at the top-left corner.
    return platform::Screen::main().isTablet() ? platform::Rect(10, 0, 748, 110) : platform::Rect(0, 0, 320, 50);
}

void MimbletViewController::initAds() { initAdsWithProviders(AppsGridNews::sharedAppsGridNews()->adProvidersList()); }

void MimbletViewController::initAdsWithProviders(const std::optional<std::vector<std::string>>& providers)
{
    // Any earlier container and controller are removed first, so each build has one ad container.
    removeAds();
    m_adController = std::make_unique<AdViewController>(this, providers);
    m_adParentView = std::make_shared<AdContainerView>(adParentFrame());
    // Just above the character, below every control: a banner never covers a button.
    std::shared_ptr<platform::View> root = view();
    // The index ends one past the animated view. For subviews [animated view, about, record] it is
    // 1; without the animated view it stays 0 and the container goes to the back.
    size_t index = 0;
    for (size_t i = 0; i < root->subviews().size(); ++i)
        if (root->subviews()[i] == m_myAnimatedView)
            index = i + 1;
    root->insertSubview(m_adParentView, index);
    m_adParentView->setOpaque(false);
    m_adParentView->setBackgroundColor(platform::Color::clear());
    m_adController->setAdParentView(m_adParentView);
}

void MimbletViewController::refreshAdProvidersFromGrid()
{
    if (m_adController)
        m_adController->setNewAdProviders(AppsGridNews::sharedAppsGridNews()->adProvidersList());
}

void MimbletViewController::removeAds()
{
    if (m_adParentView) {
        m_adParentView->removeFromSuperview();
        m_adParentView.reset();
    }
    if (m_adController) {
        // The old controller's ads are paused before it goes.
        m_adController->setAdsPaused(true);
        m_adController.reset();
    }
    m_bannerIsVisible = false;
}

void MimbletViewController::showAds(bool show)
{
    if (!m_adController)
        return;
    // The container's hidden flag is set before the controller shows or hides the ads.
    setAdParentViewVisible(show);
    m_adController->showAds(show);
}

void MimbletViewController::setAdParentViewVisible(bool visible)
{
    if (m_adController)
        m_adController->setAdViewHiddenFlag(!visible);
}

void MimbletViewController::pauseForFullScreenAdDisplay()
{
    // A running recording is stopped instead of the animations being paused.
    if (AnimRecording::sharedRecording().isRecording())
        stopAnimationRecording(false);
    else
        pauseAnimations();
}

bool MimbletViewController::isReplayPlaying() const { return m_recAnimation && !m_recAnimation->animationPaused(); }

// ---- The application's notifications

void MimbletViewController::processNotificationResignActive(const platform::Notification& notification)
{
    (void)notification;
    if (m_adController)
        m_adController->appWillResignActive();
    // Only a replay that is playing is ended (into the share sheet).
    if (isReplayPlaying())
        stopAnimationReplay();
    // The paused state is saved before pausing: a scene already paused (under the grid, for
    // instance) stays paused when the app becomes active again.
    m_animationsPausedBeforeSleep = m_animationsPaused;
    pauseForFullScreenAdDisplay();
    m_didAppResignActive = true;
    AppsGridNews::sharedAppsGridNews()->updateUsageTime(true);
}

void MimbletViewController::processNotificationBecameActive(const platform::Notification& notification)
{
    (void)notification;
    m_didAppResignActive = false;
    if (!m_animationsPausedBeforeSleep)
        resumeAnimations();
    if (m_adController)
        m_adController->appWillBecameActive();
    // Usage time counts again from now.
    AppsGridNews::sharedAppsGridNews()->resetUsageTimeStartTime();
}

void MimbletViewController::processNotificationWillTerminate(const platform::Notification& notification)
{
    pauseAnimations();
    applicationWillTerminate(notification);
    AppsGridNews::sharedAppsGridNews()->updateUsageTime(true);
}

// ---- Touch tracking

void MimbletViewController::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    (void)event;
    // The start time of the latest touch-down is kept; the tracker gets the same time.
    m_lastTouchStartTime = platform::Clock::monotonic();
    // More than kMaximumTrackedTouches tracked touches clears them all before the new ones are
    // added.
    if (m_touches.size() > kMaximumTrackedTouches)
        m_touches.clear();
    m_touches.began(touches, isViewLoaded() ? view().get() : nullptr, m_lastTouchStartTime);
    // Each touch-down decides its own taps; an earlier decision still runs.
    platform::RunLoop::main().performAfter(this, kCheckIfHitTouch, kTapDecisionDelay, [this] { checkIfHitTouch(); });
}

void MimbletViewController::checkIfHitTouch()
{
    // Taps that arrive while paused are dropped.
    if (m_animationsPaused) {
        m_touches.clear();
        return;
    }
    // Each touch that has not moved becomes a tap at its start point.
    for (const std::shared_ptr<TouchS>& tap : m_touches.takeUnmoved())
        processTouchWithPoint(tap->startPoint());
}

void MimbletViewController::touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    (void)event;
    // (The ad container takes no touches of its own: a finger over it is on the character.)
    m_touches.moved(touches, view().get(), m_myAnimatedView.get(), platform::Clock::monotonic(),
        [this](platform::Touch& touch, TouchS& entry, platform::Point point) {
            // A drag over a replay counts as a drag, but the character does not react.
            if (!isReplayPlaying())
                touchesInCharacterMoved(&touch, &entry, point);
        });
}

void MimbletViewController::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    (void)event;
    const platform::View* sceneView = view().get();
    auto lifted = [this, sceneView](platform::Touch& touch, TouchS* entry) {
        // A finger lifted over the ad container puts the container's frame back.
        if (m_adParentView && m_adParentView->frame().containsInclusive(touch.locationInView(sceneView)))
            m_adParentView->setFrame(adParentFrame());
        // Lifted touches over the character go to the character; touches ended elsewhere can close
        // the about view.
        touchLiftedOnCharacter(touch, entry);
    };
    auto elsewhere = [this](platform::Touch& touch) {
        std::shared_ptr<platform::View> touched = touch.view();
        if (touched && (touched == m_aboutView || touched == m_aboutTextView))
            closeAbout();
    };
    m_touches.ended(touches, m_myAnimatedView.get(), lifted, elsewhere);
}

float MimbletViewController::touchDistanceSquared(const platform::Touch* a, const platform::Touch* b)
{
    const platform::View* sceneView = isViewLoaded() ? view().get() : nullptr;
    // The distance is squared, so no square root is taken.
    return pointDistanceSquared(a->locationInView(sceneView), b->locationInView(sceneView));
}

bool MimbletViewController::isTouchInView(const platform::View* target, const platform::Touch* touch)
{
    // A null view or touch is never inside.
    if (!target || !touch)
        return false;
    const platform::View* sceneView = isViewLoaded() ? view().get() : nullptr;
    // The target's frame is in its superview's coordinates while the touch is read in the scene
    // view, so this fits views placed directly in the scene view.
    return target->frame().containsInclusive(touch->locationInView(sceneView));
}

// ---- Class operations

std::string MimbletViewController::documentsPath(const std::string& name)
{
    return platform::Paths::documentsPath(name);
}

std::string MimbletViewController::bundlePath(const std::string& name)
{
    // Always inside the bundle: a leading slash must not make the name a path of its own, nor a bundle not set
    // (empty) a path from the working folder.
    const std::string bundle = platform::Paths::resources();
    // Leading slashes are skipped: "/img.png" with bundle "/B" gives "/B/img.png". A name of only
    // slashes, or an empty name, gives the bundle itself, and an empty bundle gives an empty path.
    size_t start = name.find_first_not_of('/');
    if (bundle.empty() || start == std::string::npos)
        return bundle;
    return (std::filesystem::path(bundle) / name.substr(start)).string();
}

int32_t MimbletViewController::getDeviceType() { return UIDeviceHardware::platformString(); }
