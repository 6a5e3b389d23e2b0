#pragma once

#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Sharing/FacebookBeforeUploadView.h"
#include "Classes/Sharing/ShareMainViewDelegate.h"
#include "Classes/Sharing/ShareType.h"
#include "Classes/Sharing/YouTubeUpload.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/Services/SocialClient.h"
#include "Platform/Services/VideoUploadService.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class ImageView;
class MailTransport;
class Settings;
}
class ConvertingVideoView;
class FacebookUpload;
class FacebookUploadFinished;
class YouTubeUploadFinished;
class YouTubeUploadProgress;
class SceneLayout;
class SharingSessionData;

// The modal screen that takes the last recorded performance to one share target. Loading reads or writes
// the app's sharing record; then the recording becomes a video on a thread of the screen's own while a
// progress view shows how far it got, and 0.3 s after the conversion the flow of the share type takes over.
// The screen closes for good (the video's work files go) or goes back to the share sheet (they stay, so
// another target can use the same video). One alert handler serves every flow, by the alerts' tags.
//
// Main thread only, but for the conversion thread, which only writes the video and hands its answer to the
// main loop. That thread keeps the screen alive until it has done so; while it runs, virtual time stands
// still, and quitting the app stops the conversion and waits for it.
class ShareMainView : public platform::ViewController,
                      public AnimRecordingDelegate,
                      public platform::AlertViewDelegate,
                      public YouTubeUploadDelegate,
                      public FacebookBeforeUploadViewDelegate,
                      public platform::MailComposeViewControllerDelegate,
                      public platform::SocialSessionDelegate,
                      public platform::SocialRequestDelegate,
                      public platform::SocialDialogDelegate {
public:
    using enum ShareType;
    // The tags of the alerts the screen and its flows show.
    enum AlertTag : int {
        kFacebookUploadFailedAlertTag = 1,
        kFacebookLimitCheckFailedAlertTag = 2,
        kFacebookNoNetworkAlertTag = 6,
        kFacebookFanAlertTag = 7,
        kNoMailAccountAlertTag = 8,
        kMailSentAlertTag = 9,
        kMailSavedAlertTag = 10,
        kMailFailedAlertTag = 11,
        kRateAppAlertTag = 12,
        kPhotosSaveFailedAlertTag = 14,
        kPhotosSavedAlertTag = 15,
        kConversionFailedAlertTag = 16,
    };

    // The keys of the screen's delayed calls: a call is cancelled by the key it was made with.
    static constexpr const char* kDoneConvertingVideoCall = "doneConvertingVideo";
    static constexpr const char* kFacebookLoginCall = "facebookLogin";
    static constexpr const char* kFacebookStreamPublishCall = "facebookStreamPublish";
    static constexpr const char* kShareImageStartCall = "shareImageStart";
    static constexpr const char* kDismissMailDialogCall = "sendMailDismissMailDialog";
    static constexpr const char* kShowMailFormCall = "showMailFormWithAttachment";

    static constexpr double kHandOverDelay = 0.3;
    static constexpr double kShareImageStartDelay = 0.1;
    static constexpr double kTabletPublishDelay = 0.5;
    static constexpr double kFacebookLoginAgainDelay = 0.2;
    static constexpr double kMailPresentDelay = 0.3;
    static constexpr double kMailDismissDelay = 0.5;
    // A rate dialog that was answered comes back no sooner than this, and never after the third answer.
    static constexpr double kRateAgainInterval = 57600;
    static constexpr int kRateAskLimit = 2;
    static constexpr const char* kRatingFileName = "properties.plist";
    // The store's review page: its host and the app's ids there, by device kind.
    static constexpr const char* kStoreHostSetting = "storeReviewHost";
    // What "Rate It!" shows when the settings name no review page.
    static constexpr const char* kReviewPageNotSetUpMessage = "The store's review page is not set up.";
    static constexpr const char* kStoreIdPhoneSetting = "storeAppIdPhone";
    static constexpr const char* kStoreIdTabletSetting = "storeAppIdTablet";
    // The video site's developer key and the keywords every upload carries.
    static constexpr const char* kDeveloperKeySetting = "videoServiceDeveloperKey";
    static constexpr const char* kKeywordsSetting = "videoUploadKeywords";
    static constexpr const char* kVideoCategory = "Film";
    static constexpr double kEntryTimeout = 30;
    static constexpr double kFacebookLoginDelay = 0.2;

    // A screen for the performance in `recording`; its video path is taken now.
    explicit ShareMainView(AnimRecording& recording = AnimRecording::sharedRecording());
    ~ShareMainView() override;

    // The layout of the device kind: "ShareMainViewIpad" on tablets, "ShareMainView" on phones.
    static std::string nibName();

    // Set before the screen is presented.
    ShareType shareType() const { return m_shareType; }
    void setShareType(ShareType shareType) { m_shareType = shareType; }
    ShareMainViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ShareMainViewDelegate* delegate) { m_delegate = delegate; }

    const std::string& videoPath() const { return m_videoPath; }
    const std::optional<std::string>& imagePath() const { return m_imagePath; }
    // The upload form's fields as the last upload took them.
    const std::optional<std::string>& ytUsername() const { return m_ytUsername; }
    void setYtUsername(std::optional<std::string> value) { m_ytUsername = std::move(value); }
    const std::optional<std::string>& ytPassword() const { return m_ytPassword; }
    void setYtPassword(std::optional<std::string> value) { m_ytPassword = std::move(value); }
    const std::optional<std::string>& ytTitle() const { return m_ytTitle; }
    void setYtTitle(std::optional<std::string> value) { m_ytTitle = std::move(value); }
    const std::optional<std::string>& ytDescription() const { return m_ytDescription; }
    void setYtDescription(std::optional<std::string> value) { m_ytDescription = std::move(value); }
    // The uploaded videos' addresses.
    const std::optional<std::string>& youtubeVideoUrl() const { return m_youtubeVideoUrl; }
    void setYoutubeVideoUrl(std::optional<std::string> value) { m_youtubeVideoUrl = std::move(value); }
    const std::optional<std::string>& facebookVideoUrl() const { return m_facebookVideoUrl; }
    void setFacebookVideoUrl(std::optional<std::string> value) { m_facebookVideoUrl = std::move(value); }
    const std::optional<std::string>& youtubeVideoSwfUrl() const { return m_youtubeVideoSwfUrl; }
    const std::optional<std::string>& youtubeVideoThumbUrl() const { return m_youtubeVideoThumbUrl; }
    // Types 5 to 7 share a still image.
    bool isShareImageMode() const;

    const std::shared_ptr<platform::ImageView>& backgroundImage() const { return m_backgroundImage; }
    const std::shared_ptr<ConvertingVideoView>& convertingVideoView() const { return m_convertingVideoView; }
    // The forms, progress and finished views (made with the view, shown by the flows).
    const std::shared_ptr<YouTubeUpload>& youtubeupload() const { return m_youtubeupload; }
    const std::shared_ptr<YouTubeUploadProgress>& youTubeUploadProgress() const { return m_youTubeUploadProgress; }
    const std::shared_ptr<YouTubeUploadFinished>& uploadYouTubeFinished() const { return m_uploadYouTubeFinished; }
    const std::shared_ptr<FacebookBeforeUploadView>& facebookBeforeUploadView() const
    {
        return m_facebookBeforeUploadView;
    }
    const std::shared_ptr<FacebookUpload>& facebookBackground() const { return m_facebookBackground; }
    const std::shared_ptr<FacebookUploadFinished>& facebookUploadFinished() const { return m_facebookUploadFinished; }
    // A subview on top of the screen's view, with a clear background; taking it out keeps it and its contents.
    void showSubview(const std::shared_ptr<platform::View>& subview);
    static void removeSubview(const std::shared_ptr<platform::View>& subview);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    // Conversion: the progress view, then the video on a thread of its own (skipped while a sign-on is
    // under way: the video written before it is used).
    void convertAndSave();
    // The conversion thread's progress, 0 to 1.
    void updateConvertProgress(float progress) override;
    // The step after the conversion: the type's flow, or the conversion-failed alert.
    void doneConvertingVideo();
    // A conversion thread is at work.
    bool isConverting() const { return m_converting; }

    // Closing for good: the screen goes, the scene hears of it, the video's work files are deleted.
    void closeModalDialog();
    // Back to the share sheet; the work files stay.
    void closeShareMainViewWithActionSheetBackOn();
    void cancelModalDialog();

    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int index) override;
    // Logs a completed share with its target ("email", "library", "facebook", "youtube").
    void logSharedEvent(const std::string& target);
    // Just before the social sign-on may send the user to another app: the sharing record says so, and is
    // saved at once, so that a return after the app was killed still resumes this share.
    void markSingleSignOnActive();
    // Forgets the stored logins of the share sites.
    static void logoutFromAllSites();

    // The image types have no behaviour.
    void shareImageStart() { }

    // ---- The flows of the share types (the upload form in ShareMainViewForms.cpp, the social site in
    // ShareMainViewSocial.cpp, the photo library and mail in ShareMainViewMail.cpp, the rating in
    // ShareMainViewRating.cpp) ----
    // The steps the conversion and the alerts hand over to.
    virtual void showYouTubeUpload();
    virtual void showFacebookUpload();
    virtual void saveToPhotos();
    virtual void showSendMailWithAttachment();
    virtual void facebookStreamPublish();
    virtual void facebookCheckUserVideoLimit();
    virtual void facebookLogin();
    virtual void hideFacebookBackground();
    virtual void facebookLogout();
    virtual void openFacebookLikeLink();
    // The rate-the-app dialog: whether it is not due, the dialog, its bookkeeping, the store's review page.
    virtual bool hasUserRatedApplication();
    virtual void showUserApplicationRateDialog();
    virtual void userWasAskedToRateApplication(bool willRate);
    virtual void openReviewPage();
    // The review page's address, from the settings; empty when they do not name the store.
    static std::string reviewPageAddress();
    static std::string reviewPageAddress(const platform::Settings& settings);

    // ---- The upload forms and their views' buttons
    // The upload form's close button: the form goes, back to the sheet.
    virtual void closeYouTubeUpload();
    // The upload form is complete: the upload starts (the form's delegate).
    void showYouTubeUploadProgress() override;
    // The upload progress view goes.
    void closeUploadToYouTubeOnErrorView() override;
    virtual void stopUploadClicked();
    virtual void shareToFacebook();
    virtual void closeUploadYouTubeFinished();
    // The social form's share button (its delegate) and close button.
    void uploadVideoToFacebook() override;
    virtual void closeFacebookUploadView();
    virtual void cancelFacebookUpload();
    virtual void closeFacebookUploadFinish();

    // ---- The video-site upload (ShareMainViewUploads.cpp)
    // The upload service, made on first use and kept for the app's lifetime; tests put a fake in its place.
    static std::shared_ptr<platform::VideoUploadService> sharedYouTubeService();
    static void setSharedYouTubeService(std::shared_ptr<platform::VideoUploadService> service);
    // The shared service with this login (none when either part is empty) and the developer key.
    platform::VideoUploadService& youTubeServiceWithUser(const std::string& user, const std::string& password);
    void uploadVideoFileWithUserName(const std::string& user, const std::string& password, const std::string& videoPath,
        const std::string& title, const std::string& category, const std::string& description,
        const std::string& keywords);
    void ticketHasDeliveredByteCount(uint64_t delivered, uint64_t total);
    void uploadTicketFinished(std::optional<platform::VideoEntry> entry, std::optional<platform::ServiceError> error);
    void closeUploadToYouTubeViews();
    // The finished view with its texts (also on a screen opened after the sign-on, which uploaded nothing).
    void showYouTubeFinishedView();
    void hideUploadProgress();
    void hideShareToYouTubeAndCloseModalView();
    bool isUploading() const { return m_uploadTicket != 0; }
    // The text between `start` and `end` without the quotes around it; none when either is missing or
    // what lies between is not a quoted value.
    static std::optional<std::string> getSubstring(const std::string& start, const std::string& end,
        const std::string& content);
    // The upload's description: the form's and the promo text (line feeds as blanks), either alone.
    static std::optional<std::string> descriptionWithPromo(const std::optional<std::string>& description);

    // ---- The social site (ShareMainViewSocial.cpp)
    // The client the scene hands over; the app's shared one by default.
    static std::shared_ptr<platform::SocialClient> sharedFacebook();
    static void setSharedFacebook(std::shared_ptr<platform::SocialClient> client);
    void setFacebook(std::shared_ptr<platform::SocialClient> client) { m_facebook = std::move(client); }
    platform::SocialClient* facebook() const { return m_facebook.get(); }
    void showFacebookBackground();
    void facebookUserDidLogin();
    void proceedToUploadMedia();
    void facebookShowUploadView();
    void uploadFacebookVideo();
    void updateFacebookUploadProgress(float progress);
    void showDidFinishedUpload();
    void facebookIsUserFan();
    void becomeFBPageFan(bool ask);
    bool isFacebookApplicationInstalled() const;
    void showFacebookDidFinishUpload();
    // The like link for the page: the configuration's pattern with the page id, or the social app's profile.
    static std::optional<std::string> facebookLikeLink(const std::string& pattern, const std::string& pageId);
    // The feed dialog's parameters for the video-site link.
    platform::SocialParams streamPublishParams() const;
    const std::optional<std::string>& facebookVideoThumbUrl() const { return m_facebookVideoThumbUrl; }
    const std::optional<std::string>& fbDescription() const { return m_fbDescription; }

    void socialDidLogin() override;
    void socialDidNotLogin(bool cancelled) override;
    void socialRequestDidLoad(const platform::SocialParams& params, const platform::Value& result) override;
    void socialRequestDidFail(const platform::SocialParams& params, const platform::ServiceError& error) override;
    void socialUploadProgress(float progress) override { updateFacebookUploadProgress(progress); }
    void socialDialogDidComplete(const platform::SocialParams& params) override;
    void socialDialogDidNotComplete(const platform::SocialParams& params) override;
    void socialDialogDidFail(const platform::SocialParams& params, const platform::ServiceError& error) override;

    // ---- Mail and the photo library (ShareMainViewMail.cpp)
    // The link mail of the finished views.
    virtual void showSendMail();
    // Presents a prepared composer.
    void showMailFormWithAttachment(std::shared_ptr<platform::MailComposeViewController> composer);
    void mailComposeController(platform::MailComposeViewController& composer, platform::MailComposeResult result,
        const std::string& error) override;
    // The composer goes without animation; the first then goes back to the sheet for the video mail.
    void sendMailDismissMailDialog();
    void sendMailDismissMailDialogNoSheet();
    const std::shared_ptr<platform::MailComposeViewController>& mailComposer() const { return m_mailComposer; }
    // Where composers hand their mail (the desktop's mail client when none is set).
    void setMailTransport(std::shared_ptr<platform::MailTransport> transport)
    {
        m_mailTransport = std::move(transport);
    }
    // The video mail's body for a file of that many bytes, and its attachment's type and name.
    static std::string videoMailBody(uint64_t fileSize, const std::optional<std::string>& promoHTML);
    static std::pair<std::string, std::string> videoMailAttachmentType(const std::string& videoPath);
    // The link mail's body, the address HTML-escaped.
    static std::string linkMailBody(const std::string& url, const std::optional<std::string>& promoHTML);
    // The photo library's answer: nothing when saved, else the error's text.
    void videoDidFinishSaving(const std::optional<std::string>& error);
    void doneSavingToPhotos();
    void errorSavingToPhotos(const std::string& message);

protected:
    // An alert with the screen as its delegate.
    std::shared_ptr<platform::AlertView> showAlert(const std::string& title, const std::string& message,
        const std::string& cancelButton, std::vector<std::string> otherButtons, int tag);
    // The rate dialog when it is due, else `otherwise`.
    void rateIfDue(const std::function<void()>& otherwise);

private:
    static void convertAndSaveInBackground(std::shared_ptr<ShareMainView> self);
    void conversionDidEnd(bool written);
    void applicationWillTerminate();
    void setIdleTimerDisabled(bool disabled);
    void makeShareViews(const SceneLayout& layout);
    // A composer the screen still presents goes at once (the screen is about to go itself).
    void dismissMailComposerNow();
    std::shared_ptr<platform::MailComposeViewController> makeMailComposer();
    static SharingSessionData* sharingSessionData();

    AnimRecording& m_recording;
    ShareType m_shareType = kShareNone;
    ShareMainViewDelegate* m_delegate = nullptr;
    std::string m_videoPath;
    std::optional<std::string> m_imagePath;
    std::optional<std::string> m_ytUsername;
    std::optional<std::string> m_ytPassword;
    std::optional<std::string> m_ytTitle;
    std::optional<std::string> m_ytDescription;
    std::optional<std::string> m_youtubeVideoUrl;
    std::optional<std::string> m_youtubeVideoSwfUrl;
    std::optional<std::string> m_youtubeVideoThumbUrl;
    std::optional<std::string> m_facebookVideoUrl;
    std::optional<std::string> m_facebookVideoThumbUrl;
    std::optional<std::string> m_fbDescription;
    uint64_t m_uploadTicket = 0;
    std::shared_ptr<platform::SocialClient> m_facebook;

    std::shared_ptr<platform::ImageView> m_backgroundImage;
    // Phones: below the screen's bottom edge, what a slid-up form uncovers.
    std::shared_ptr<platform::View> m_backdropBelow;
    std::shared_ptr<ConvertingVideoView> m_convertingVideoView;
    std::shared_ptr<YouTubeUpload> m_youtubeupload;
    std::shared_ptr<YouTubeUploadProgress> m_youTubeUploadProgress;
    std::shared_ptr<YouTubeUploadFinished> m_uploadYouTubeFinished;
    std::shared_ptr<FacebookBeforeUploadView> m_facebookBeforeUploadView;
    std::shared_ptr<FacebookUpload> m_facebookBackground;
    std::shared_ptr<FacebookUploadFinished> m_facebookUploadFinished;
    std::shared_ptr<platform::MailComposeViewController> m_mailComposer;
    std::shared_ptr<platform::MailTransport> m_mailTransport;
    std::vector<std::weak_ptr<platform::AlertView>> m_alerts;

    std::thread m_conversionThread;
    bool m_converting = false;
    // The sign-on's return reuses the video written before it; no conversion ran.
    bool m_conversionSkipped = false;
    bool m_conversionSucceeded = false;
    bool m_terminating = false;
};
