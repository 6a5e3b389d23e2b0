#pragma once

#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Sharing/ShareMainViewDelegate.h"
#include "Classes/Sharing/ShareType.h"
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
}
class ConvertingVideoView;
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
                      public platform::AlertViewDelegate {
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

    static constexpr double kHandOverDelay = 0.3;
    static constexpr double kShareImageStartDelay = 0.1;
    static constexpr double kTabletPublishDelay = 0.5;
    static constexpr double kFacebookLoginAgainDelay = 0.2;

    // A screen for the performance in `recording`; its video path is taken now.
    explicit ShareMainView(AnimRecording& recording = AnimRecording::sharedRecording());
    ~ShareMainView() override;

    // The layout of the device kind: "ShareMainViewIpad" on tablets, "ShareMainView" on phones.
    static std::string nibName();

    // Set before the screen is presented.
    int32_t shareType() const { return m_shareType; }
    void setShareType(int32_t shareType) { m_shareType = shareType; }
    ShareMainViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ShareMainViewDelegate* delegate) { m_delegate = delegate; }

    const std::string& videoPath() const { return m_videoPath; }
    const std::optional<std::string>& imagePath() const { return m_imagePath; }
    const std::optional<std::string>& ytTitle() const { return m_ytTitle; }
    const std::optional<std::string>& ytDescription() const { return m_ytDescription; }
    const std::optional<std::string>& youtubeVideoUrl() const { return m_youtubeVideoUrl; }
    const std::optional<std::string>& youtubeVideoSwfUrl() const { return m_youtubeVideoSwfUrl; }
    const std::optional<std::string>& youtubeVideoThumbUrl() const { return m_youtubeVideoThumbUrl; }
    // Types 5 to 7 share a still image.
    bool isShareImageMode() const;

    const std::shared_ptr<platform::ImageView>& backgroundImage() const { return m_backgroundImage; }
    const std::shared_ptr<ConvertingVideoView>& convertingVideoView() const { return m_convertingVideoView; }

    void loadView() override;
    void viewDidLoad() override;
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

    // ---- The flows of the share types (ShareMainViewFlows.cpp) ----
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
    // A flow that is not built yet: logged, and back to the sheet.
    void flowNotBuilt(const char* step);
    static SharingSessionData* sharingSessionData();

    AnimRecording& m_recording;
    int32_t m_shareType = 0;
    ShareMainViewDelegate* m_delegate = nullptr;
    std::string m_videoPath;
    std::optional<std::string> m_imagePath;
    std::optional<std::string> m_ytTitle;
    std::optional<std::string> m_ytDescription;
    std::optional<std::string> m_youtubeVideoUrl;
    std::optional<std::string> m_youtubeVideoSwfUrl;
    std::optional<std::string> m_youtubeVideoThumbUrl;

    std::shared_ptr<platform::ImageView> m_backgroundImage;
    std::shared_ptr<ConvertingVideoView> m_convertingVideoView;
    std::vector<std::weak_ptr<platform::AlertView>> m_alerts;

    std::thread m_conversionThread;
    bool m_converting = false;
    // The sign-on's return reuses the video written before it; no conversion ran.
    bool m_conversionSkipped = false;
    bool m_conversionSucceeded = false;
    bool m_terminating = false;
};
