// The base scene's recording controls: the record button with its blink and countdown, the stop of a
// recording (with the character's pending answer written into it), the replay, and the share sheet
// with its routes and the way back to a running scene.

#include "Classes/Scenes/MimbletViewController.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/SpeakHereController.h"
#include "Classes/Engine/TalkAnimation.h"
#include "Classes/Newsletter/NewsletterController.h"
#include "Classes/Promo/ReachabilityObserver.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/SceneControlFrames.h"
#include "Classes/Scenes/ShareSheetChoices.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/SocialHttpClient.h"
#include "Platform/Services/VideoServiceClient.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewAnimation.h"

#include <cmath>
#include <cstdio>

namespace {

// These are keys for performSheetCall: a new call under the same key replaces the one still
// pending.
const char* const kReshowActionSheet = "reshowActionSheet";
const char* const kShareMainViewDidClose = "shareMainViewDidClose";

// The blink fades between full alpha and kBlinkAlpha, one second per fade. startRecButtonAnimation
// asks for 2 × 3600 = 7200 fades, which is about two hours of blinking before the button settles.
constexpr float kBlinkAlpha = 0.4f;
constexpr double kBlinkDuration = 1.0;
constexpr int kBlinkRepeats = 3600;

// The choices the sheet offers now, in their order.
ShareSheetChoices offeredChoices(bool imageMode)
{
    // didSelectActionSheetButton and reshowActionSheet both build the list from the same two
    // inputs, so a tapped index maps to the choice shown as long as the image mode and the video
    // kind do not change while the sheet is up.
    return ShareSheetChoices(imageMode, AnimRecording::sharedRecording().isFFmpegVideo());
}

// Uploads need the network; the others stay on the device.
bool needsNetwork(ShareType type)
{
    using enum ShareType;
    switch (type) {
    case kShareVideoToYouTube:
    case kShareVideoToFacebook:
    case kShareImageToFacebook:
    case kShareFacebookAfterLogin:
    case kShareYouTubeLinkToFacebook:
        return true;
    case kShareNone:
    case kShareVideoByMail:
    case kShareVideoToLibrary:
    case kShareImageByMail:
    case kShareImageToLibrary:
        return false;
    }
    // This is reached only for a value outside the listed enumerators, which is then treated as
    // staying on the device.
    return false;
}

// The blink's fades: to `value`, then back to `other`, for `halves` fades, after which the button keeps
// `final`. A later animation of the button takes over and ends the blink.
void fadeButton(const std::weak_ptr<platform::Button>& weak, float value, float other, int halves, float final)
{
    // The weak pointer lets a released button end the chain instead of being kept alive by it.
    std::shared_ptr<platform::Button> button = weak.lock();
    if (!button)
        return;
    // Each finished fade calls back with value and other swapped and one fewer half: fadeButton(b,
    // 0.4, 1, 2, 0.4) fades to 0.4, then to 1, then sets 0.4 at once.
    if (halves <= 0) {
        button->setAlpha(final);
        return;
    }
    platform::ViewAnimation::animate(
        kBlinkDuration, [button, value] { button->setAlpha(value); },
        [weak, value, other, halves, final](bool finished) {
            // An interrupted fade reports finished as false, so the chain stops there and final is
            // never set.
            if (finished)
                fadeButton(weak, other, value, halves - 1, final);
        });
}

} // namespace

// ---- Starting and stopping

void MimbletViewController::toggleRecording()
{
    // A replay comes first: the button ends it, and only when no replay plays does it stop or
    // start a recording.
    if (isReplayPlaying())
        stopAnimationReplay();
    else if (AnimRecording::sharedRecording().isRecording())
        stopAnimationRecording();
    else
        startAnimationRecording();
}

void MimbletViewController::startAnimationRecording()
{
    // Starting from -1 makes animateRecButtonImage land on image 0.
    m_recButtonAnimImageIndex = -1;
    animateRecButtonImage();
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.startRecording();
    std::shared_ptr<SoundAnimation> current = currAnimation();
    // A recording begun while the character listens marks that start, so
    // processBufferedAnimationRecording can later close the listening span.
    if (current && current == m_listeningAnim)
        recording.markListeningStart();
    startCharacterAnimationRecording();
    // This keeps a restart from scheduling a second repeating timer while the first still runs.
    if (!isRecordingTickRunning())
        m_recTimer = platform::RunLoop::main().scheduleTimer(kRecordingTickInterval, true,
            [this] { animationRecordingLoop(); });
}

bool MimbletViewController::isRecordingTickRunning() const { return m_recTimer && m_recTimer->isValid(); }

void MimbletViewController::animationRecordingLoop()
{
    AnimRecording& recording = AnimRecording::sharedRecording();
    // While the recording is paused, the image steps once off image 0 and then holds, because
    // later ticks find another index; no countdown is drawn.
    if (recording.recordingPaused()) {
        if (m_recButtonAnimImageIndex == 0)
            animateRecButtonImage();
        return;
    }
    // setRecButtonImage, called from here, blanks the countdown on each tick, so the countdown
    // text below must be set again after it.
    animateRecButtonImage();
    if (!recording.isRecording())
        return;
    double time = recording.recordingTime();
    // The countdown shows the whole seconds left, rounded down: 7.7 s remaining reads "7".
    if (time >= kMaximumRecordingTime) {
        stopAnimationRecording();
    } else if (time >= kCountdownStartTime && m_countDownLabel) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(std::floor(kMaximumRecordingTime - time)));
        setCountdownText(text);
    }
}

void MimbletViewController::setCountdownText(const std::string& text)
{
    if (m_countDownLabel)
        m_countDownLabel->setText(text);
    // The countdown reads on a light badge of its own, whatever the room shows behind it.
    if (m_countDownBackdrop) {
        // The plate is refitted to the label's current frame on each update.
        if (m_countDownLabel)
            m_countDownBackdrop->setFrame(countdownPlateFrame(m_countDownLabel->frame()));
        // An empty text hides the plate too, which is how setRecButtonImage clears the whole
        // countdown.
        m_countDownBackdrop->setHidden(text.empty());
    }
}

platform::Rect MimbletViewController::countdownPlateFrame(const platform::Rect& label)
{
    // Centred under the record button's face and about as wide (the button's picture leaves 6 to 10 % of its
    // width beside the face), so that the plate, like the face, stands clear of the screen's edge.
    const double inset = label.width() * 0.08;
    // A 100-point label gives an inset of 8: the plate starts 8 points in and is 84 points wide,
    // with the label's top and height.
    return platform::Rect(label.minX() + inset, label.minY(), label.width() - 2 * inset, label.height());
}

void MimbletViewController::stopAnimationRecording(bool showSheet, bool stopAudio)
{
    // The tick is stopped first, so animationRecordingLoop cannot call back into this stop while
    // it runs.
    if (m_recTimer) {
        m_recTimer->invalidate();
        m_recTimer.reset();
    }
    // The pause forgets the current animation; its pending answer still goes into the recording.
    std::shared_ptr<SoundAnimation> current = currAnimation();
    AnimRecording& recording = AnimRecording::sharedRecording();
    // The stop is marked before the pause. The buffered answer is added only if the recording was
    // still running.
    recording.markRecordingStop();
    pauseAnimations(stopAudio);
    if (recording.isRecording()) {
        processBufferedAnimationRecording(current);
        recording.stopRecording();
    }
    double time = recording.recordingTime();
    if (time > 0) {
        // Durations go to analytics in five-second buckets: 12.7 s gives "10-15", and anything
        // under 5 s gives "0-5".
        int seconds = int(time);
        int bucket = seconds / 5 * 5;
        char duration[32];
        std::snprintf(duration, sizeof duration, "%d-%d", bucket, bucket + 5);
        QzAnalitics::event("VideoRecording", {{"duration", duration}});
    }
    stopCharacterAnimationRecording();
    if (showSheet)
        showActionSheet();
    // The button goes back to the idle image, with the blink stopped and the countdown cleared.
    setRecButtonImage(recButtonIdleImage(), false);
}

void MimbletViewController::processBufferedAnimationRecording(const std::shared_ptr<SoundAnimation>& animation)
{
    // Only a listening or talking animation has buffered sound to add, and without the audio
    // controller there is no processor to read it from.
    if (!animation || (animation != m_listeningAnim && animation != m_talkAnimation) || !m_audioController)
        return;
    AnimRecording& recording = AnimRecording::sharedRecording();
    SoundProcessing* processor = m_audioController->recorder()->GetSoundProcessing();
    if (animation == m_listeningAnim) {
        // Ending a listening span flushes the processor's buffer and resets the talk animation
        // before its frames are taken below.
        processor->FlushProcessingBuffer();
        recording.markListeningStop();
        if (m_talkAnimation)
            m_talkAnimation->resetTalkAnimation();
    }
    recording.addAudioFromSoundProcessingBufferToSoundStartMark(processor);
    processor->SyncAnimationFrames();
    if (!m_talkAnimation)
        return;
    // The answer's mouth frames, then a few closed ones after its levels have run out.
    int closedFrames = 2;
    // Each pass moves the recording one frame on and adds the talk animation's next frame. The
    // count drops on every pass once the levels have run out, so the loop ends on the third such
    // frame.
    while (closedFrames >= 0) {
        SoundAnimation::FramePath path = m_talkAnimation->nextFramePath();
        recording.seekRecordingOneFrameForward();
        recording.addImage(path);
        if (m_talkAnimation->isTalkAnimationOutOfSoundBins())
            closedFrames -= 1;
    }
}

// ---- The record button's look

const char* MimbletViewController::recButtonIdleImage()
{
    // The tablet images go with the 120-point record button and the phone images with the 60-point
    // one (see recordButtonFrame).
    return platform::Screen::main().isTablet() ? "RecButton1-120.png" : "RecButton1.png";
}

const char* MimbletViewController::recButtonReplayImage()
{
    return platform::Screen::main().isTablet() ? "RecButton3-120.png" : "RecButton3.png";
}

void MimbletViewController::animateRecButtonImage()
{
    if (m_recButtonAnimImages.empty())
        return;
    int count = int(m_recButtonAnimImages.size());
    // The double modulo keeps the index in 0..count-1 from any start: -1 gives 0, and with four
    // images 3 gives 0.
    m_recButtonAnimImageIndex = ((m_recButtonAnimImageIndex + 1) % count + count) % count;
    setRecButtonImage(m_recButtonAnimImages[size_t(m_recButtonAnimImageIndex)], false);
}

void MimbletViewController::setRecButtonImage(const std::string& name, bool animated)
{
    if (m_recordVideoButton) {
        m_recordVideoButton->setBackgroundImage(platform::Image::named(name));
        // Clearing the title leaves only the background image on the button.
        m_recordVideoButton->setTitle("");
    }
    setCountdownText("");
    // Every image change also settles the blink: true starts it, and false brings the button back
    // to full alpha.
    if (animated)
        startRecButtonAnimation();
    else
        stopRecButtonAnimation();
}

void MimbletViewController::startRecButtonAnimation()
{
    std::shared_ptr<platform::Button> button = m_recordVideoButton;
    if (!button)
        return;
    // An alpha already at kBlinkAlpha fades up to 1, and any other alpha fades down to
    // kBlinkAlpha; after the last fade, final sets `to` at once.
    float to = button->alpha() == kBlinkAlpha ? 1.0f : kBlinkAlpha;
    fadeButton(button, to, button->alpha(), 2 * kBlinkRepeats, to);
}

void MimbletViewController::stopRecButtonAnimation()
{
    std::shared_ptr<platform::Button> button = m_recordVideoButton;
    if (!button)
        return;
    // This short fade is a new animation of the button, so it also interrupts a running blink.
    platform::ViewAnimation::animate(0.1, [button] { button->setAlpha(1.0f); });
}

void MimbletViewController::animatedButtonFlipFromFile(const std::string& name,
    const std::shared_ptr<platform::Button>& button, const std::string& animationId)
{
    (void)animationId;
    if (!button)
        return;
    constexpr double kFlipDuration = 0.5;
    std::shared_ptr<platform::Image> image = platform::Image::named(name);
    // The image is swapped inside the transition, so the flip turns from the old picture to the
    // new one.
    platform::ViewAnimation::transition(*button, platform::ViewTransition::FlipFromLeft, kFlipDuration,
        platform::AnimationCurve::EaseInOut, [button, image] { button->setImage(image); });
}

// ---- Replay

void MimbletViewController::startAnimationReplay()
{
    // Every control is hidden except the record button, which moves to the top corner for the
    // replay.
    hideControls();
    if (m_recordVideoButton) {
        m_recordVideoButton->setHidden(false);
        m_recordVideoButton->setFrame(replayButtonFrame(platform::Screen::main().isTablet()));
    }
    AnimRecording& recording = AnimRecording::sharedRecording();
    // A recording still running is ended before its replay starts.
    if (recording.isRecording())
        recording.stopRecording();
    pauseAnimations();
    if (m_talkAnimation)
        m_talkAnimation->setAnimationPaused(true);
    // Without a recording animation or audio, the stop path runs at once and brings back the
    // sheet.
    if (!m_recAnimation || !m_audioController) {
        platform::log("MimbletViewController: there is no replay to play\n");
        stopAnimationReplay();
        return;
    }
    playAnimation(m_recAnimation);
    AQPlayer* player = m_audioController->player();
    // The previous queue is disposed of before a new one is built on the recording's buffer, in
    // the recorder's format.
    player->DisposeQueue(true);
    player->CreateQueueForAnimRecordingBuffer(&m_recAnimation->animRecording(),
        m_audioController->recorder()->RecordFormat());
    // The frames start when the sound really does ("playbackQueueStarted"), or at once when it cannot.
    m_recAnimation->setWaitingForSoundSync(true);
    play();
    // Both conditions must hold: the queue never started, and nothing has released the frames yet.
    if (!player->WasQueueStarted() && m_recAnimation->waitingForSoundSync()) {
        platform::log("MimbletViewController: the replay's sound cannot play; the frames run on their own\n");
        m_recAnimation->setWaitingForSoundSync(false);
    }
    setRecButtonImage(recButtonReplayImage(), false);
    // This keeps the screen awake during the replay; stopAnimationReplay lets it sleep again.
    setIdleTimerDisabled(true);
    m_isAnimationsReplayInProgress = true;
}

void MimbletViewController::stopAnimationReplay()
{
    // The replay's layers are hidden and the record button goes back among the restored controls,
    // before the sheet reopens.
    if (m_recAnimation)
        m_recAnimation->hideAllLayerViews();
    positionRecordAndAboutButton();
    showControls();
    showActionSheet();
    setRecButtonImage(recButtonIdleImage(), false);
    setIdleTimerDisabled(false);
    m_isAnimationsReplayInProgress = false;
}

// ---- The share sheet

void MimbletViewController::performSheetCall(const char* selector, double delay, std::function<void()> fn)
{
    // Cancelling first collapses repeated requests for one selector into a single pending call,
    // which keeps the latest function and delay. forgetRecordingControls cancels every call under
    // m_sheetCallsKey.
    platform::RunLoop::main().cancelPrevious(&m_sheetCallsKey, selector);
    platform::RunLoop::main().performAfter(&m_sheetCallsKey, selector, delay, std::move(fn));
}

std::shared_ptr<platform::ActionSheet> MimbletViewController::actionSheet() const
{
    // This is null both when the sheet has been released and when it is still alive but no longer
    // visible.
    std::shared_ptr<platform::ActionSheet> sheet = m_actionSheet.lock();
    return sheet && sheet->isVisible() ? sheet : nullptr;
}

void MimbletViewController::showActionSheet()
{
    showAds(false);
    // This restarts the outside-tap count of handleMissedActionSheetClick from this moment.
    m_actionSheetLastClickTime = platform::Clock::monotonic();
    m_actionSheetOutsideClicks = 0;
    reshowActionSheet();
}

void MimbletViewController::showActionSheetIpadOnMainThread()
{
    // The weak pointer turns a post that runs after the controller is gone into nothing. The cast
    // holds because the pointer came from this object.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::RunLoop::main().post([weak] {
        if (std::shared_ptr<platform::ViewController> controller = weak.lock())
            static_cast<MimbletViewController*>(controller.get())->showActionSheet();
    });
}

void MimbletViewController::dismissShownActionSheet()
{
    // A sheet still up (its choice made by code, not by a tap) goes quietly, or it would stay on screen, and
    // alive, with nobody to close it.
    if (std::shared_ptr<platform::ActionSheet> shown = m_actionSheet.lock()) {
        // The delegate is cleared first, so the -1 index never reaches didSelectActionSheetButton.
        shown->setDelegate(nullptr);
        shown->dismissWithClickedButtonIndex(-1, false);
    }
}

void MimbletViewController::reshowActionSheet()
{
    // Controls stay disabled while the sheet is up; resumeAfterShareView enables them again.
    toggleAllControls(false);
    // One sheet at a time.
    dismissShownActionSheet();
    // A new sheet is made on every call, and only a weak pointer to it is kept here.
    std::shared_ptr<platform::ActionSheet> sheet = offeredChoices(m_actionSheetImageMode).makeSheet(this);
    m_actionSheet = sheet;
    // With no loaded view, the sheet gets a null view to show in.
    sheet->showInView(isViewLoaded() ? view().get() : nullptr);
    pauseAnimations();
}

void MimbletViewController::actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int index)
{
    (void)sheet;
    didSelectActionSheetButton(index);
}

bool MimbletViewController::hasInternetReachability() const
{
    // A missing app delegate or observer counts as offline.
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    ReachabilityObserver* observer = app ? app->reachObserver() : nullptr;
    return observer && observer->hasInternetReachability();
}

void MimbletViewController::shareVideoOnline(ShareType shareType)
{
    // When offline, nothing is built, and dismissing the dialog reopens the sheet (see
    // alertViewClickedButtonAtIndex).
    if (!hasInternetReachability()) {
        showNoInternetConnectionDialog();
        return;
    }
    // A service without its settings would fail only after the video is made and the form filled in:
    // the user hears at once, as the flow's own failure would tell him, and stays at the sheet.
    bool video = shareType == kShareVideoToYouTube;
    // Only YouTube checks the video service; every other network share checks the Facebook client.
    bool setUp = video ? ShareMainView::sharedYouTubeService()->isSetUp() : ShareMainView::sharedFacebook()->isSetUp();
    if (!setUp) {
        platform::log("MimbletViewController: the %s service is not set up; nothing shared\n",
            video ? "video" : "social");
        showServiceNotSetUpDialog(
            video ? platform::VideoServiceClient::kNotSetUpMessage : platform::SocialHttpClient::kNotSetUpMessage);
        return;
    }
    shareVideo(shareType);
}

void MimbletViewController::showServiceNotSetUpDialog(const std::string& message)
{
    auto alert = std::make_shared<platform::AlertView>(platform::localized("Error"), platform::localized(message), this,
        platform::localized("OK"));
    // alertViewClickedButtonAtIndex uses the tag to reopen the sheet; m_noInternetAlert holds this
    // alert as well.
    alert->setTag(kServiceNotSetUpAlertTag);
    m_noInternetAlert = alert;
    alert->show();
}

void MimbletViewController::didSelectActionSheetButton(int index)
{
    // The index counts only the choices shown: without "Save to Photos" (an AVI video) the buttons after it
    // mean what they mean with it.
    const ShareSheetChoice* choice = offeredChoices(m_actionSheetImageMode).at(index);
    // An index outside the shown choices, such as the -1 of a tap beside the sheet, counts as a
    // missed click.
    if (!choice) {
        handleMissedActionSheetClick();
        return;
    }
    // The tap is logged before its action runs.
    logShareEvent(choice->item);
    using enum ShareSheetChoice::Action;
    switch (choice->action) {
    case Replay:
        startAnimationReplay();
        return;
    case Share:
        if (needsNetwork(choice->type))
            shareVideoOnline(choice->type);
        else
            shareVideo(choice->type);
        return;
    case CloseDeletingVideo:
        // The encoding files are removed, and then the plain close follows.
        AnimRecording::sharedRecording().deleteFilesForVideoEncoding();
        [[fallthrough]];
    case Close:
        // The close is deferred by kSheetCloseDelay, and a second close within that time replaces
        // the first.
        performSheetCall(kShareMainViewDidClose, kSheetCloseDelay, [this] { shareMainViewDidClose(); });
        return;
    }
}

void MimbletViewController::logShareEvent(const std::string& item)
{
    QzAnalitics::event("ShareMenuClicked", {{m_actionSheetImageMode ? "image" : "video", item}});
}

void MimbletViewController::handleMissedActionSheetClick()
{
    // Only a tablet sheet can be missed by a tap beside it; on a phone the case is ignored.
    if (!platform::Screen::main().isTablet())
        return;
    // Time is measured from when showActionSheet last ran, not from the previous missed tap. Each
    // missed tap later than kOutsideTapGrace adds one, and the second such tap closes the sheet
    // instead of reopening it; a tap within the grace resets the count.
    if (platform::Clock::monotonic() - m_actionSheetLastClickTime > kOutsideTapGrace) {
        m_actionSheetOutsideClicks += 1;
        if (m_actionSheetOutsideClicks > 1) {
            shareMainViewDidClose();
            return;
        }
    } else {
        m_actionSheetOutsideClicks = 0;
    }
    performSheetCall(kReshowActionSheet, kSheetReshowDelay, [this] { reshowActionSheet(); });
}

void MimbletViewController::showNoInternetConnectionDialog()
{
    // The message follows the sheet's mode, image or video.
    const char* message = m_actionSheetImageMode
        ? "This image cannot be uploaded because your are currently not connected to the internet. Please ensure "
          "you have an internet connection and retry."
        : "This video cannot be uploaded because your are currently not connected to the internet. Please ensure "
          "you have an internet connection and retry.";
    auto alert = std::make_shared<platform::AlertView>(platform::localized("No internet connection"),
        platform::localized(message), this, platform::localized("OK"));
    alert->setTag(kNoInternetAlertTag);
    m_noInternetAlert = alert;
    alert->show();
}

void MimbletViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int index)
{
    (void)index;
    // Only the two alerts that came from the sheet reopen it; a tap on any other alert does
    // nothing here.
    if (alert.tag() == kNoInternetAlertTag || alert.tag() == kServiceNotSetUpAlertTag)
        performSheetCall(kReshowActionSheet, kSheetReshowDelay, [this] { reshowActionSheet(); });
}

void MimbletViewController::shareVideo(ShareType shareType)
{
    // The scene is paused and the sheet taken down before the share screen appears.
    pauseAnimations();
    dismissShownActionSheet();
    // Not built yet: the social client, which the screen shares with the scene.
    auto screen = std::make_shared<ShareMainView>();
    screen->setShareType(shareType);
    screen->setDelegate(this);
    m_shareMainView = screen;
    if (platform::Screen::main().isTablet()) {
        MimbletAppDelegate* app = MimbletAppDelegate::shared();
        screen->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        // On a tablet the form sheet appears without animation during a single sign-on start and
        // with animation otherwise; on a phone it never animates.
        presentModalViewController(screen, !(app && app->isSingleSignOnStart()));
    } else {
        presentModalViewController(screen, false);
    }
    if (modalViewController() != screen.get()) {
        // Not shown (another screen is up, or there is no window): the scene is not left paused behind nothing.
        platform::log("MimbletViewController: the share screen could not be shown; back to the sheet\n");
        screen->setDelegate(nullptr);
        // showActionSheet resets the outside-tap count and opens a fresh sheet.
        showActionSheet();
    }
}

// ---- Back to the scene

void MimbletViewController::shareMainViewDidClose()
{
    // When the newsletter question is due, the scene resumes once it is over (didCloseNewsletterSubscription).
    std::shared_ptr<platform::ViewController> self = weak_from_this().lock();
    // If checkIfUserHasSubscribedToNewsletter returns true, the scene resumes now; it also resumes
    // when the scene cannot be locked.
    if (!self || NewsletterController::sharedNewsletter().checkIfUserHasSubscribedToNewsletter(self))
        resumeAfterShareView();
}

void MimbletViewController::didCloseNewsletterSubscription() { resumeAfterShareView(); }

void MimbletViewController::resumeAfterShareView()
{
    // This ends the share session. The image mode and the outside-tap count go back to their
    // defaults for the next sheet, the single sign-on flag is cleared, and controls and ads come
    // back.
    resumeAnimations();
    if (MimbletAppDelegate* delegate = MimbletAppDelegate::shared())
        delegate->setIsSingleSignOnStart(false);
    m_actionSheetOutsideClicks = 0;
    m_actionSheetImageMode = false;
    toggleAllControls(true);
    showAds(true);
}

void MimbletViewController::facebookDidLogin()
{
    MimbletAppDelegate* delegate = MimbletAppDelegate::shared();
    // A pending Facebook image share puts the scene back in image mode, so the analytics and the
    // no-internet message after the login read as an image.
    if (delegate && delegate->sharingSessionData()
        && delegate->sharingSessionData()->shareType() == kShareImageToFacebook)
        m_actionSheetImageMode = true;
    loadAnimations();
    // The share screen then opens with the after-login share type.
    shareVideo(kShareFacebookAfterLogin);
}

std::shared_ptr<platform::Image> MimbletViewController::getAnimationImage() const
{
    // This falls back to the animation's start image when the animated view is missing or has no
    // image.
    if (m_myAnimatedView && m_myAnimatedView->image())
        return m_myAnimatedView->image();
    return SoundAnimation::animationStartImage();
}

void MimbletViewController::closeDeleteVideoView(platform::ViewController* controller)
{
    m_actionSheetImageMode = false;
    // The given controller dismisses its own modal screen; a null controller only resets the mode.
    if (controller)
        controller->dismissModalViewControllerAnimated(true);
}

void MimbletViewController::forgetRecordingControls()
{
    // The tick is stopped and pending sheet calls are dropped first, so no timer or deferred call
    // runs after this.
    if (m_recTimer) {
        m_recTimer->invalidate();
        m_recTimer.reset();
    }
    platform::RunLoop::main().cancelAll(&m_sheetCallsKey);
    // A sheet or alert still on screen must not call a scene that is gone.
    if (std::shared_ptr<platform::ActionSheet> sheet = m_actionSheet.lock()) {
        sheet->setDelegate(nullptr);
        sheet->dismissWithClickedButtonIndex(-1, false);
    }
    if (std::shared_ptr<platform::AlertView> alert = m_noInternetAlert.lock())
        if (alert->delegate() == this)
            alert->setDelegate(nullptr);
    if (std::shared_ptr<ShareMainView> screen = m_shareMainView.lock())
        if (screen->delegate() == this)
            screen->setDelegate(nullptr);
}
