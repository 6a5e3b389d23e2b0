// The share screen itself: loading with the sharing record, the conversion on its own thread, the step
// after it, the two ways the screen closes, and the alert handler of every flow.
#include "Classes/Sharing/ShareMainView.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Sharing/ConvertingVideoView.h"
#include "Classes/Sharing/ShareProgressViews.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Classes/Sharing/UserCredentials.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

// How long quitting waits for a stopped conversion to wind down.
constexpr double kTerminationWait = 30.0;

// A retina phone's frame (640 x 960 pixels) is shown at its size in points.
std::shared_ptr<platform::Image> backdropImage(std::shared_ptr<platform::Image> image)
{
    if (image && image->pixelWidth() == 640 && image->pixelHeight() == 960 && image->scale() != 2.0)
        return std::make_shared<platform::Image>(image->pixelWidth(), image->pixelHeight(), image->pixels(), 2.0);
    return image;
}

// `image` as large as it fits inside `panel` with a margin, clipped to rounded corners with a light edge.
std::shared_ptr<platform::ImageView> framedPicture(std::shared_ptr<platform::Image> image, const platform::Rect& panel)
{
    constexpr double kMargin = 30;
    platform::Size area{panel.width() - 2 * kMargin, panel.height() - 2 * kMargin};
    platform::Size size = platform::Image::sizeOf(image);
    double scale = size.width > 0 && size.height > 0 ? std::min(area.width / size.width, area.height / size.height) : 0;
    platform::Size shown{std::floor(size.width * scale), std::floor(size.height * scale)};
    auto picture = std::make_shared<platform::ImageView>(
        platform::Rect(panel.minX() + (panel.width() - shown.width) / 2,
            panel.minY() + (panel.height() - shown.height) / 2, shown.width, shown.height));
    picture->setImage(std::move(image));
    picture->setContentMode(platform::ContentMode::ScaleToFill);
    picture->setClipsToBounds(true);
    picture->layer().setCornerRadius(10);
    picture->layer().setBorderWidth(2);
    picture->layer().setBorderColor(platform::Color{1, 1, 1, 0.85f});
    return picture;
}

} // namespace

ShareMainView::ShareMainView(AnimRecording& recording)
    : m_recording(recording)
    , m_videoPath(recording.videoRecordingPath())
{
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::Application::kWillTerminateNotification,
        [this](const platform::Notification&) { applicationWillTerminate(); });
}

ShareMainView::~ShareMainView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancelAll(this);
    // The social client outlives the screen: nothing it reports later may reach it.
    if (m_facebook)
        m_facebook->forgetDelegates(this, this, this);
    for (const std::weak_ptr<platform::AlertView>& weak : m_alerts)
        if (std::shared_ptr<platform::AlertView> alert = weak.lock(); alert && alert->delegate() == this)
            alert->setDelegate(nullptr);
    if (m_conversionThread.joinable()) {
        // The thread lets go of the screen only once it has handed over its answer, so it has nothing left
        // to wait for; it may even be the one letting go last.
        if (m_conversionThread.get_id() == std::this_thread::get_id())
            m_conversionThread.detach();
        else
            m_conversionThread.join();
    }
}

std::string ShareMainView::nibName()
{
    return platform::Screen::main().isTablet() ? "ShareMainViewIpad" : "ShareMainView";
}

bool ShareMainView::isShareImageMode() const
{
    return m_shareType == kShareImageToFacebook || m_shareType == kShareImageByMail
        || m_shareType == kShareImageToLibrary;
}

SharingSessionData* ShareMainView::sharingSessionData()
{
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    return app ? app->sharingSessionData().get() : nullptr;
}

// ---- Loading

void ShareMainView::loadView()
{
    SceneLayout layout = SceneLayout::named(nibName());
    platform::Size size = layout.screenSize().value_or(
        platform::Screen::main().isTablet() ? platform::Size{540, 620} : platform::Screen::main().size());
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, size.width, size.height));
    m_backgroundImage = std::make_shared<platform::ImageView>(
        layout.zone("backgroundImage").value_or(platform::Rect(0, 0, size.width, size.height)));
    m_backgroundImage->setContentMode(platform::ContentMode::Center);
    root->addSubview(m_backgroundImage);
    m_convertingVideoView = std::make_shared<ConvertingVideoView>(layout);
    makeShareViews(layout);
    setView(std::move(root));
}

void ShareMainView::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    if (platform::Screen::main().isTablet())
        return;
    // A phone's form slides the screen up while a lower field is edited: the screen reaches that far below
    // the display, so that what it uncovers is its own (and takes the taps there). It shows the lower part
    // of the backdrop there, which is where that part lies when the form has slid all the way up.
    std::shared_ptr<platform::View> root = view();
    const double height = platform::Screen::main().size().height;
    const double slide = YouTubeUpload::kDescriptionSlide;
    platform::Rect frame = root->frame();
    frame.size.height = height + slide;
    root->setFrame(frame);
    root->setBackgroundColor(platform::Color::rgba8(0x22, 0x33, 0x3d));
    if (!m_backdropBelow || m_backdropBelow->superview() != root.get()) {
        m_backdropBelow = std::make_shared<platform::View>(platform::Rect(0, height, frame.width(), slide));
        m_backdropBelow->setClipsToBounds(true);
        auto lower = std::make_shared<platform::ImageView>(platform::Rect(0, slide - height, frame.width(), height));
        lower->setContentMode(m_backgroundImage->contentMode());
        lower->setImage(m_backgroundImage->image());
        m_backdropBelow->addSubview(lower);
        root->insertSubview(m_backdropBelow, 0);
    }
}

void ShareMainView::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    std::shared_ptr<platform::View> root = view();
    std::shared_ptr<platform::Image> image = m_delegate ? m_delegate->getAnimationImage() : nullptr;
    if (!image)
        image = SoundAnimation::animationStartImage();
    if (platform::Screen::main().isTablet()) {
        root->setOpaque(true);
        root->setBackgroundColor(platform::Color::black());
        // The form sheet's panel, in the style of the app's other dialogs, over the black; on it the scene's
        // frame, as a picture of the performance being shared, so that an alert never stands on an empty
        // panel. The forms and progress views stand on both.
        m_backgroundImage->setImage(platform::Image::named("dialogBackIpad.png"));
        root->insertSubview(framedPicture(image, m_backgroundImage->frame()), 1);
    } else {
        m_backgroundImage->setImage(backdropImage(image));
        m_backgroundImage->setClipsToBounds(true);
    }

    if (SharingSessionData* record = sharingSessionData()) {
        if (m_shareType == kShareFacebookAfterLogin) {
            m_shareType = record->shareType();
            // A record without a path leaves the path the conversion writes to.
            if (record->videoPath())
                m_videoPath = *record->videoPath();
            m_imagePath = record->imagePath();
            m_ytTitle = record->ytTitle();
            m_ytDescription = record->ytDescription();
            m_youtubeVideoUrl = record->youtubeVideoUrl();
            m_youtubeVideoSwfUrl = record->youtubeVideoSwfUrl();
            m_youtubeVideoThumbUrl = record->youtubeVideoThumbUrl();
        } else {
            record->setShareType(m_shareType);
            record->setIsSingleSignOnActive(false);
        }
    } else {
        platform::log("ShareMainView: there is no sharing record to resume from or to write to\n");
    }

    if (isShareImageMode()) {
        platform::RunLoop::main().performAfter(this, kShareImageStartCall, kShareImageStartDelay,
            [this] { shareImageStart(); });
    } else if (m_shareType == kShareYouTubeLinkToFacebook) {
        if (platform::Screen::main().isTablet())
            platform::RunLoop::main().performAfter(this, kFacebookStreamPublishCall, kTabletPublishDelay,
                [this] { facebookStreamPublish(); });
        else
            facebookStreamPublish();
    } else {
        convertAndSave();
    }
}

bool ShareMainView::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    return orientation == 1 || (orientation == 2 && platform::Screen::main().isTablet());
}

// ---- Conversion

void ShareMainView::setIdleTimerDisabled(bool disabled)
{
    if (platform::Application* application = platform::Application::shared())
        application->setIdleTimerDisabled(disabled);
}

void ShareMainView::convertAndSave()
{
    if (m_converting)
        return;
    setIdleTimerDisabled(true);
    m_convertingVideoView->progressViewConvert()->setProgress(0);
    m_convertingVideoView->labelConvertingVideo()->setText(platform::localized("Converting video..."));
    m_convertingVideoView->setBackgroundColor(platform::Color::clear());
    view()->addSubview(m_convertingVideoView);

    SharingSessionData* record = sharingSessionData();
    if (record && record->isSingleSignOnActive()) {
        m_conversionSkipped = true;
        doneConvertingVideo();
        return;
    }
    m_conversionSkipped = false;
    m_converting = true;
    // Virtual time waits for the video: a run is the same however long the conversion takes.
    platform::RunLoop::main().beginExternalWork();
    auto self = std::static_pointer_cast<ShareMainView>(shared_from_this());
    m_conversionThread = std::thread(&ShareMainView::convertAndSaveInBackground, std::move(self));
}

void ShareMainView::convertAndSaveInBackground(std::shared_ptr<ShareMainView> self)
{
    bool written = self->m_recording.writeFilesForVideoEncoding(self);
    // The answer takes the screen along: from here on this thread holds nothing of it.
    platform::RunLoop::main().post([self = std::move(self), written] { self->conversionDidEnd(written); });
    platform::RunLoop::main().endExternalWork();
}

void ShareMainView::conversionDidEnd(bool written)
{
    if (m_conversionThread.joinable())
        m_conversionThread.join();
    m_converting = false;
    m_conversionSucceeded = written;
    if (m_terminating)
        return;
    platform::RunLoop::main().cancelPrevious(this, kDoneConvertingVideoCall);
    platform::RunLoop::main().performAfter(this, kDoneConvertingVideoCall, kHandOverDelay,
        [this] { doneConvertingVideo(); });
}

void ShareMainView::updateConvertProgress(float progress)
{
    if (m_convertingVideoView)
        m_convertingVideoView->progressViewConvert()->setProgress(progress);
}

void ShareMainView::doneConvertingVideo()
{
    setIdleTimerDisabled(false);
    if (SharingSessionData* record = sharingSessionData())
        record->setVideoPath(m_videoPath);
    // The writer's answer decides; without a conversion the file written before must still be there.
    bool videoReady = m_conversionSkipped ? platform::Files::exists(m_videoPath) : m_conversionSucceeded;
    if (!videoReady) {
        showAlert("Video converting failed",
            "Please ensure you have enough space left on the device to make a video (20MB+).", "OK", {},
            kConversionFailedAlertTag);
        return;
    }
    m_convertingVideoView->removeFromSuperview();
    switch (m_shareType) {
    case kShareVideoToYouTube:
        showYouTubeUpload();
        break;
    case kShareVideoToFacebook:
        showFacebookUpload();
        break;
    case kShareVideoToLibrary:
        saveToPhotos();
        break;
    // Mail, and any type that has no step of its own (none comes here from the sheet).
    case kShareVideoByMail:
    case kShareNone:
    case kShareImageToFacebook:
    case kShareImageByMail:
    case kShareImageToLibrary:
    case kShareFacebookAfterLogin:
    case kShareYouTubeLinkToFacebook:
        showSendMailWithAttachment();
        break;
    }
}

void ShareMainView::applicationWillTerminate()
{
    m_terminating = true;
    if (!m_converting)
        return;
    // Nothing may outlive the app: the conversion stops, and its last reports are taken here.
    m_recording.stopVideoConversion();
    platform::RunLoop::main().runUntil([this] { return !m_converting; }, kTerminationWait);
    if (m_converting)
        platform::log("ShareMainView: the conversion has not ended in %.0f s\n", kTerminationWait);
}

// ---- Closing

void ShareMainView::closeModalDialog()
{
    std::shared_ptr<platform::ViewController> keep = shared_from_this();
    dismissMailComposerNow();
    dismissModalViewControllerAnimated(false);
    if (m_delegate)
        m_delegate->shareMainViewDidClose();
    m_recording.deleteFilesForVideoEncoding();
}

void ShareMainView::closeShareMainViewWithActionSheetBackOn()
{
    std::shared_ptr<platform::ViewController> keep = shared_from_this();
    if (m_delegate) {
        if (platform::Screen::main().isTablet())
            m_delegate->showActionSheetIpadOnMainThread();
        else
            m_delegate->showActionSheet();
    }
    cancelModalDialog();
}

void ShareMainView::cancelModalDialog()
{
    dismissMailComposerNow();
    dismissModalViewControllerAnimated(false);
}

// ---- Alerts and events

std::shared_ptr<platform::AlertView> ShareMainView::showAlert(const std::string& title, const std::string& message,
    const std::string& cancelButton, std::vector<std::string> otherButtons, int tag)
{
    auto alert = std::make_shared<platform::AlertView>(platform::localized(title), platform::localized(message), this,
        platform::localized(cancelButton), std::move(otherButtons));
    alert->setTag(tag);
    std::erase_if(m_alerts, [](const std::weak_ptr<platform::AlertView>& weak) { return weak.expired(); });
    m_alerts.push_back(alert);
    alert->show();
    return alert;
}

void ShareMainView::rateIfDue(const std::function<void()>& otherwise)
{
    if (!hasUserRatedApplication())
        showUserApplicationRateDialog();
    else
        otherwise();
}

void ShareMainView::alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int index)
{
    std::shared_ptr<platform::ViewController> keep = shared_from_this();
    const bool other = index == 1;
    switch (alert.tag()) {
    case kFacebookUploadFailedAlertTag:
    case kFacebookLimitCheckFailedAlertTag:
        if (other)
            facebookCheckUserVideoLimit();
        else
            closeModalDialog();
        break;
    case kFacebookNoNetworkAlertTag:
        // Nothing was posted: only the progress view goes (no finished view, no completed share).
        removeSubview(m_facebookBackground);
        if (other) {
            facebookLogout();
            platform::RunLoop::main().cancelPrevious(this, kFacebookLoginCall);
            platform::RunLoop::main().performAfter(this, kFacebookLoginCall, kFacebookLoginAgainDelay,
                [this] { facebookLogin(); });
        } else {
            closeShareMainViewWithActionSheetBackOn();
        }
        break;
    case kFacebookFanAlertTag:
        QzAnalitics::event("FacebookLike", {{"userWillLike", other ? "yes" : "no"}});
        if (other)
            openFacebookLikeLink();
        break;
    case kMailSentAlertTag:
    case kMailSavedAlertTag:
        rateIfDue([this] {
            if (m_shareType == kShareVideoByMail)
                closeShareMainViewWithActionSheetBackOn();
        });
        break;
    case kRateAppAlertTag:
        QzAnalitics::event("RateAppOnAppStore", {{"userWillRate", other ? "yes" : "no"}});
        userWasAskedToRateApplication(other);
        if (other)
            openReviewPage();
        if (m_shareType == kShareVideoByMail || m_shareType == kShareVideoToLibrary)
            closeShareMainViewWithActionSheetBackOn();
        break;
    case kPhotosSavedAlertTag:
        rateIfDue([this] { closeShareMainViewWithActionSheetBackOn(); });
        break;
    case kNoMailAccountAlertTag:
    case kMailFailedAlertTag:
    case kPhotosSaveFailedAlertTag:
    case kConversionFailedAlertTag:
        closeShareMainViewWithActionSheetBackOn();
        break;
    default:
        break;
    }
}

void ShareMainView::logSharedEvent(const std::string& target)
{
    QzAnalitics::event("ShareMenuCompleted", {{isShareImageMode() ? "image" : "video", target}});
}

void ShareMainView::markSingleSignOnActive()
{
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    SharingSessionData* record = app ? app->sharingSessionData().get() : nullptr;
    if (!record)
        return;
    record->setIsSingleSignOnActive(true);
    if (!app->saveSharingData())
        platform::log("ShareMainView: the sharing record could not be saved before the sign-on\n");
}

void ShareMainView::logoutFromAllSites()
{
    UserCredentials::deleteStoredLogin();
    // The app's one social client: its stored session goes, and so does the one it holds for this run.
    sharedFacebook()->logout(nullptr);
}
