#pragma once

#include "AdMediation/AdViewController.h"
#include "Classes/AboutView/VellmarkAboutDelegate.h"
#include "Classes/Engine/SpeakHereControllerDelegate.h"
#include "Classes/Newsletter/NewsletterControllerDelegate.h"
#include "Classes/Promo/AppsGridControllerDelegate.h"
#include "Classes/Promo/AppsGridNewsDelegate.h"
#include "Classes/Promo/VellmarkNewsDelegate.h"
#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Scenes/SceneViewController.h"
#include "Classes/Sharing/ShareMainViewDelegate.h"
#include "Classes/Sharing/ShareType.h"
#include "Classes/Store/RewardAchivementBubble.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Services/SocialClient.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
class Notification;
class Timer;
class Touch;
class View;
}
class AppsGridController;
class AppsGridNews;
class RecordingAnimation;
class ShareMainView;
class SoundAnimation;
class SpeakHereController;
class VellmarkAboutViewController;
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
// Make a scene with `create<Scene>()`, which runs its initialisation (`initCharacterController`) once
// the object is whole. Its view is built in two steps: `loadView` makes the scene's fixed controls and
// `viewDidLoad` loads the character, and then (at once after a launch by URL or a view unload, else when
// the pending news splash or the apps grid closes, or at once when the grid has too few apps) `initViews`
// makes the animation view, the record button and, the first time, the voice controller, and starts the cycle.
//
// Every finger on the character is followed as a `TouchS`: one that stays still for 0.2 s, or lifts
// first, is a tap (`processCharacterTouchWithPoint`); one that moves is a drag, reported while it moves
// and when it lifts.
//
// The record button records a performance of up to 45 s with the shared recorder (blinking, with a
// countdown through the last seconds), and its stop opens the share sheet, from which the recording can
// be replayed in step with its sound. The scene stays paused from the stop until the sheet's flow ends
// in `resumeAfterShareView`.
//
// What it shares with the simple scene base (the view's visibility, the application's notifications, the
// animation list and the start of an animation's sound, the idle interval and step, the fingers'
// bookkeeping) is in SceneViewController.
//
// Main thread only. The capture thread shares only the recorder's and the processor's atomic flags and
// the processor's lock, which the scene takes around dropping captured speech (never while it stops
// capture).
class MimbletViewController : public SceneViewController,
                              public SpeakHereControllerDelegate,
                              public AppsGridNewsDelegate,
                              public AppsGridControllerDelegate,
                              public VellmarkNewsDelegate,
                              public platform::ActionSheetDelegate,
                              public platform::AlertViewDelegate,
                              public ShareMainViewDelegate,
                              public platform::SocialSessionDelegate,
                              public RewardsBubbleParent,
                              public VellmarkAboutDelegate,
                              public NewsletterControllerDelegate,
                              public AdViewControllerDelegate {
public:
    // The idle timing until the character sets its own: an idle step 1.0 s after each animation ends, and
    // idle intervals of 10 to 24 s.
    static constexpr float kRandomAnimationDelay = 1.0f;
    static constexpr int32_t kIdleAddedTime = kBaseIdleAddedTime;
    static constexpr int32_t kIdleVariableTime = kBaseIdleVariableTime;

    static constexpr double kPollInterval = 0.1;
    static constexpr double kResumeListeningDelay = 0.3;
    static constexpr double kRestartCaptureDelay = 2.0;

    static constexpr double kTapDecisionDelay = 0.2;
    static constexpr size_t kMaximumTrackedTouches = 50;
    static constexpr double kShowGridDelay = 0.01;
    static constexpr double kShowGridActionDelay = 0.2;

    MimbletViewController();
    ~MimbletViewController() override;

    // Makes a scene and runs its initialisation, which calls the template operation
    // `initCharacterController` (a constructor cannot reach the subclass).
    template <typename Scene, typename... Args> static std::shared_ptr<Scene> create(Args&&... args)
    {
        auto scene = std::make_shared<Scene>(std::forward<Args>(args)...);
        scene->initWithNibName();
        return scene;
    }
    // The initialisation; runs once (viewDidLoad runs it for a scene made otherwise).
    void initWithNibName();

    // The view's life.
    // The scene's fixed controls (head, belly, grid and about buttons, the hidden status label and the
    // background image), in the frames of the device kind.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    // Building. `initViews` makes the animation view, the record button and, the first time, the voice
    // controller, and starts the cycle; it does nothing once the animation view exists.
    virtual void initViews();
    void loadAnimations();

    // Controls.
    void positionRecordAndAboutButton();
    void setGridButton();
    void showGridButton();
    void toggleAllControls(bool show);
    void toggleControls(bool show);
    void showControls() { toggleControls(true); }
    void hideControls() { toggleControls(false); }
    // Whether a button may act now (not while the scene is leaving the screen).
    bool canMakeAction() const;
    // Button actions.
    void showGrid();
    virtual void touchHead();
    virtual void touchStomach();
    // The about button: the about screen, over the scene, which goes on running behind it
    // (MimbletViewControllerAbout.cpp).
    void showAbout();
    void showVellmarkAbout();
    void closeVellmarkAbout() override;
    const std::shared_ptr<VellmarkAboutViewController>& vellmarkAboutViewController() const
    {
        return m_vellmarkAboutViewController;
    }
    // The older about screen, which nothing opens any more: a tap on its view or its text closes it.
    void closeAbout();
    void openAboutUrl();
    // The bundle's "AboutPim.txt" (empty when missing).
    static std::string getAboutText();
    const std::shared_ptr<platform::View>& aboutView() const { return m_aboutView; }
    void setAboutView(std::shared_ptr<platform::View> view) { m_aboutView = std::move(view); }
    const std::shared_ptr<platform::View>& aboutTextView() const { return m_aboutTextView; }
    void setAboutTextView(std::shared_ptr<platform::View> view) { m_aboutTextView = std::move(view); }
    // The apps grid; with fewer than two entries the views are built at once.
    void showAppsGrid();
    void appGridDidClose() override;
    void cancelPendingGridAnimation();
    // The apps grid while it is shown.
    const std::shared_ptr<AppsGridController>& gridViewController() const { return m_gridViewController; }
    // The grid button's icon has arrived.
    void gridIconIsAvailable() override;

    // The ad container and the mediation behind it (none: the built-in order).
    void initAds();
    void initAdsWithProviders(const std::optional<std::vector<std::string>>& providers);
    // The ad order of a fresh configuration reaches the ad controller.
    void refreshAdProvidersFromGrid();
    void removeAds();
    void showAds(bool show);
    void setAdParentViewVisible(bool visible);
    AdViewController* adController() const { return m_adController.get(); }
    // A full-screen ad opens (and the application resigns active): the scene stops.
    void pauseForFullScreenAdDisplay() override;
    bool bannerIsVisible() const { return m_bannerIsVisible; }
    void setBannerIsVisible(bool visible) { m_bannerIsVisible = visible; }

    // The news splash: a fresh one is shown over the scene (closing the apps grid first); its close builds
    // the views and resumes the scene. Replies read on the check's thread need nothing here.
    void VellmarkNewsNewSplashScreenReady() override;
    void VellmarkNewsDidClose() override;
    void VellmarkNewsUpdate(const platform::Value*) override { }

    // A rewards bubble has gone: the push that brought its pack is answered.
    void didHideRewardsBubble() override;

    // The application's notifications.
    void processNotificationBecameActive(const platform::Notification& notification) override;
    void processNotificationResignActive(const platform::Notification& notification) override;
    void processNotificationWillTerminate(const platform::Notification& notification) override;

    // Touches of the scene's view: a finger still for 0.2 s, or lifted sooner, is a tap.
    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    // The tap decision: every finger that has not moved since it went down is a tap at its start point.
    void checkIfHitTouch();
    // For a character's touch handling.
    float touchDistanceSquared(const platform::Touch* a, const platform::Touch* b);
    // Whether the touch lies inside the view's frame, edges included (in the scene's view).
    bool isTouchInView(const platform::View* view, const platform::Touch* touch);
    double lastTouchStartTime() const { return m_lastTouchStartTime; }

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
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation) override;
    bool canPlayAnimation(SoundAnimation* animation) override;

    // The idle loop: its step waits while the voice player runs.
    void appLoop() override;

    // Pause and resume.
    void pauseAnimations() { pauseAnimations(true); }
    // `deactivate` also deactivates the audio session.
    virtual void pauseAnimations(bool deactivate);
    void resumeAnimations() override;

    // What the animations ask of their owner.
    void animationDidFinish(SoundAnimation* animation) override;
    bool animationPlaySound(const std::string& path) override;
    bool animationIsAudioPlaying() override;
    bool animationIsAudioFinishingStage() override;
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

    SpeakHereController* audioController() const { return m_audioController.get(); }
    const std::shared_ptr<platform::ImageView>& myAnimatedView() const { return m_myAnimatedView; }
    const std::string& statusText() const { return m_statusText; }
    // The app was launched by a URL: the views are built at once, without the apps grid.
    bool didStartViaOpenURL() const { return m_didStartViaOpenURL; }
    void setDidStartViaOpenURL(bool viaURL) { m_didStartViaOpenURL = viaURL; }

    // The scene's state.
    int32_t screenWidth() const { return m_screenWidth; }
    int32_t screenHeight() const { return m_screenHeight; }
    int32_t modelType() const { return m_modelType; }
    // The user default "violence_enabled" (on when absent).
    bool violenceEnabled() const { return m_violenceEnabled; }
    bool didViewUnload() const { return m_didViewUnload; }
    bool basicControlsHidden() const { return m_basicControlsHidden; }

    // The scene's controls (null until made, and after a view unload).
    const std::shared_ptr<platform::Button>& recordVideoButton() const { return m_recordVideoButton; }
    const std::shared_ptr<platform::Label>& countDownLabel() const { return m_countDownLabel; }
    const std::shared_ptr<platform::Button>& aboutButton() const { return m_aboutButton; }
    const std::shared_ptr<platform::Button>& btnGrid() const { return m_btnGrid; }
    // The head and belly zones: hidden buttons used for their frames.
    const std::shared_ptr<platform::Button>& btnHead() const { return m_btnHead; }
    const std::shared_ptr<platform::Button>& btnStomach() const { return m_btnStomach; }
    const std::shared_ptr<platform::Label>& lblStatus() const { return m_lblStatus; }
    const std::shared_ptr<platform::ImageView>& backgroundImage() const { return m_backgroundImage; }
    const std::shared_ptr<platform::View>& adParentView() const { return m_adParentView; }
    // The names of the record button's blink images.
    const std::vector<std::string>& recButtonAnimImages() const { return m_recButtonAnimImages; }

    // Class operations.
    // A name inside the app's Documents folder, and inside the bundle.
    static std::string documentsPath(const std::string& name);
    static std::string bundlePath(const std::string& name);
    // The device model code.
    static int32_t getDeviceType();
    static bool isDeviceSlow(int32_t modelType) { return modelType == 1 || modelType == 2 || modelType == 5; }
    // Shuffles in place: 3 x count swaps of two random indices (equal pairs skipped).
    template <typename T> static void permutateArray(std::vector<T>& array)
    {
        size_t count = array.size();
        for (size_t i = 0; i < 3 * count; ++i) {
            size_t a = platform::random32() % count;
            size_t b = platform::random32() % count;
            if (a != b)
                std::swap(array[a], array[b]);
        }
    }

protected:
    // Template operations: the base behaviour is here; a character's scene overrides what it needs.
    virtual void initCharacterController() { }
    // Fills the animation list (addAnimation) and sets the talk and listening animations.
    void loadCharacterAnimations() override { }
    virtual void initCharacterViews() { }
    virtual void toggleCharacterControls(bool show) { (void)show; }
    // May play another animation instead; null plays nothing.
    std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) override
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
    void playCharacterRandomAnimation(bool idleIntervalElapsed) override { (void)idleIntervalElapsed; }
    void processCharacterTouchWithPoint(platform::Point point) override { (void)point; }
    void touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override
    {
        (void)touch;
        (void)touchTs;
        (void)point;
    }
    void touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override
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

    // The replay animation plays (it has not stopped).
    bool isReplayPlaying() const;

    // The layout of the device kind, loaded with the view (the character's zones and buttons).
    const SceneLayout& sceneLayout() const { return m_sceneLayout; }
    // The animations of the head and belly buttons (a character may use its own instead).
    void setAnimHead(std::shared_ptr<SoundAnimation> animation) { m_animHead = std::move(animation); }
    void setAnimStomach(std::shared_ptr<SoundAnimation> animation) { m_animStomach = std::move(animation); }
    void setAnimHappy(std::shared_ptr<SoundAnimation> animation) { m_animHappy = std::move(animation); }

    // Views the scene's layout supplies; each may be absent.
    std::shared_ptr<platform::ImageView> m_backgroundImage;
    std::shared_ptr<platform::Label> m_lblStatus;
    std::shared_ptr<platform::Button> m_aboutButton;
    std::shared_ptr<platform::Button> m_btnGrid;
    std::shared_ptr<platform::Button> m_btnHead;
    std::shared_ptr<platform::Button> m_btnStomach;
    std::shared_ptr<platform::View> m_aboutView;
    std::shared_ptr<platform::View> m_aboutTextView;

private:
    enum class Poll { Capture, Playing };
    // One poll of the cycle after 0.1 s, in place of any pending one.
    void schedulePoll(Poll poll);
    bool isCaptureRunning() const;
    static bool hasSoundFileNames(const SoundAnimation* animation);

    // Declared before the voice controller, so that capture (which feeds the talk animation) ends first
    // (the animation list, in the base, goes last of all).
    std::shared_ptr<TalkAnimation> m_talkAnimation;
    std::shared_ptr<SoundAnimation> m_listeningAnim;
    std::shared_ptr<RecordingAnimation> m_recAnimation;
    std::shared_ptr<SoundAnimation> m_animHead;
    std::shared_ptr<SoundAnimation> m_animStomach;
    std::shared_ptr<SoundAnimation> m_animHappy;
    std::shared_ptr<platform::ImageView> m_myAnimatedView;
    std::unique_ptr<SpeakHereController> m_audioController;
    std::shared_ptr<VellmarkAboutViewController> m_vellmarkAboutViewController;

    void forgetControls();
    platform::Rect adParentFrame() const;

    SceneLayout m_sceneLayout;
    // The configuration holder this scene is the delegate of.
    std::weak_ptr<AppsGridNews> m_gridNews;
    std::shared_ptr<AppsGridController> m_gridViewController;
    std::shared_ptr<platform::Button> m_recordVideoButton;
    std::shared_ptr<platform::Label> m_countDownLabel;
    std::shared_ptr<platform::View> m_countDownBackdrop; // behind the countdown while it shows
    std::shared_ptr<platform::View> m_adParentView;
    std::unique_ptr<AdViewController> m_adController;
    std::vector<std::string> m_recButtonAnimImages;
    double m_lastTouchStartTime = 0;

    bool m_shouldListenFlag = false;
    // Captured speech was dropped and the processor has not yet cleared it: its start no longer counts.
    bool m_droppedSpeechPending = false;
    bool m_initialised = false;
    bool m_didStartViaOpenURL = false;
    bool m_violenceEnabled = true;
    bool m_didViewUnload = false;
    bool m_basicControlsHidden = false;
    bool m_bannerIsVisible = false;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_modelType = 0;
    std::string m_statusText;

    // ==== Recording controls, replay and the share sheet (MimbletViewControllerRecording.cpp) ====
public:
    static constexpr double kRecordingTickInterval = 0.5;
    // The longest recording, on the recording clock; the countdown runs through its last seconds.
    static constexpr double kMaximumRecordingTime = 45.0;
    static constexpr double kCountdownStartTime = 35.0;
    static constexpr double kSheetCloseDelay = 0.1;
    static constexpr double kSheetReshowDelay = 0.01;
    // Outside taps on a tablet's sheet within this time of its showing only bring it back.
    static constexpr double kOutsideTapGrace = 1.0;
    static constexpr int kNoInternetAlertTag = 33;
    // The chosen upload's service has no settings; dismissing it brings the sheet back, as tag 33 does.
    static constexpr int kServiceNotSetUpAlertTag = 34;

    using enum ShareType;

    // The record button's action: ends a replay, else stops a running recording, else starts one.
    virtual void toggleRecording();
    void recordAndConvertAnimationToVideo() { toggleRecording(); }
    void startAnimationRecording();
    void stopAnimationRecording() { stopAnimationRecording(true); }
    void stopAnimationRecording(bool showSheet) { stopAnimationRecording(showSheet, true); }
    // `stopAudio` also deactivates the audio session.
    void stopAnimationRecording(bool showSheet, bool stopAudio);
    // The 0.5 s tick of a recording: the blink, the countdown and the stop at the longest time.
    void animationRecordingLoop();

    // The record button's look.
    void animateRecButtonImage();
    // Shows the record button's image of that name (the title and countdown go blank).
    void setRecButtonImage(const std::string& name, bool animated);
    void startRecButtonAnimation();
    void stopRecButtonAnimation();
    // Changes a button's image inside a flip from the left.
    void animatedButtonFlipFromFile(const std::string& name, const std::shared_ptr<platform::Button>& button,
        const std::string& animationId);

    // The replay of the recording, in step with its sound; its end shows the share sheet.
    void startAnimationReplay();
    virtual void stopAnimationReplay();

    // The share sheet. The tablet form may be asked for from any thread.
    void showActionSheet() override;
    void showActionSheetIpadOnMainThread() override;
    void reshowActionSheet();
    void dismissShownActionSheet();
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int index) override;
    void didSelectActionSheetButton(int index);
    void logShareEvent(const std::string& item);
    void handleMissedActionSheetClick();
    void showNoInternetConnectionDialog();
    void setCountdownText(const std::string& text);
    void showServiceNotSetUpDialog(const std::string& message);
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int index) override;
    // Presents the share screen for the type (tablets: a form sheet).
    void shareVideo(ShareType shareType);
    // The share screen on screen (null when none).
    std::shared_ptr<ShareMainView> shareMainView() const { return m_shareMainView.lock(); }

    // The share screen has closed; the newsletter prompt (when due) and then the scene resumes.
    void shareMainViewDidClose() override;
    void didCloseNewsletterSubscription() override;
    void resumeAfterShareView();
    // The social client's session callbacks.
    void facebookDidLogin();
    void facebookDidNotLogin() { }
    void socialDidLogin() override { facebookDidLogin(); }
    void socialDidNotLogin(bool) override { facebookDidNotLogin(); }

    // The image on screen, or the character at rest.
    std::shared_ptr<platform::Image> getAnimationImage() const override;
    // Leaves the image choices and dismisses the controller (animated).
    void closeDeleteVideoView(platform::ViewController* controller);

    int recButtonAnimImageIndex() const { return m_recButtonAnimImageIndex; }
    bool isRecordingTickRunning() const;
    bool isAnimationsReplayInProgress() const { return m_isAnimationsReplayInProgress; }
    bool actionSheetImageMode() const { return m_actionSheetImageMode; }
    void setActionSheetImageMode(bool imageMode) { m_actionSheetImageMode = imageMode; }
    int actionSheetOutsideClicks() const { return m_actionSheetOutsideClicks; }
    double actionSheetLastClickTime() const { return m_actionSheetLastClickTime; }
    // The share sheet on screen (null when none).
    std::shared_ptr<platform::ActionSheet> actionSheet() const;

protected:
    // Writes the character's pending answer into the recording when `animation` (current at the stop)
    // is the listening or the talk animation.
    virtual void processBufferedAnimationRecording(const std::shared_ptr<SoundAnimation>& animation);
    // Whether an upload can reach the network now (the app delegate's reachability observer).
    virtual bool hasInternetReachability() const;

private:
    // The sheet's own delayed calls are keyed apart from the scene's, so that a pause (which cancels
    // every call of the scene) never leaves the scene paused with the sheet gone and its controls hidden.
    void performSheetCall(const char* selector, double delay, std::function<void()> fn);
    // Uploads need the network: without it the user is told so.
    void shareVideoOnline(ShareType shareType);
    void forgetRecordingControls();
    static const char* recButtonIdleImage();
    static const char* recButtonReplayImage();
    // The light plate behind the countdown label of that frame.
    static platform::Rect countdownPlateFrame(const platform::Rect& label);

    std::shared_ptr<platform::Timer> m_recTimer;
    int m_recButtonAnimImageIndex = -1;
    bool m_isAnimationsReplayInProgress = false;
    bool m_actionSheetImageMode = false;
    int m_actionSheetOutsideClicks = 0;
    // Monotonic seconds.
    double m_actionSheetLastClickTime = 0;
    std::weak_ptr<platform::ActionSheet> m_actionSheet;
    std::weak_ptr<platform::AlertView> m_noInternetAlert;
    std::weak_ptr<ShareMainView> m_shareMainView;
    const char m_sheetCallsKey = 0;
    // ==== End of the recording controls ====
    // The scene is the social client's session delegate since a launch by address.
    bool m_socialSessionDelegateSet = false;
};
