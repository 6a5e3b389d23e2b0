// The social site's flows: the video upload of share type 2 (login, comment form, upload-limit check,
// upload with progress), the feed post of the video-site link (types 1 and 9), the fan question, and the
// client's callbacks. A sign-on that leaves for the browser saves the sharing record and ends the app; the
// browser's return starts it again and a type-8 screen resumes.
#include "Classes/Sharing/ShareMainView.h"

#include "Classes/AboutView/AboutLinks.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Sharing/ShareProgressViews.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/SocialHttpClient.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/UrlOpener.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kUploadLimitsMethod = "facebook.video.getUploadLimits";
constexpr const char* kVideoUploadMethod = "video.upload";
constexpr const char* kIsFanMethod = "pages.isFan";
constexpr const char* kPublishAction = "publishMedia";
// The session-expired code: a failed request or post dialog with it asks the user to log in again
// instead of showing the generic error.
constexpr int kSessionExpiredCode = 102;
// A post-dialog failure with this code sends the user through facebookLogin again with no alert.
constexpr int kCancelledCode = -999;

// Holds the one client shared by every ShareMainView. It stays empty until sharedFacebook first
// runs, and setSharedFacebook can replace or clear it.
std::shared_ptr<platform::SocialClient>& facebookSlot()
{
    static std::shared_ptr<platform::SocialClient> client;
    return client;
}

// A parameter that carries only text. Its second and third members are left empty; the video
// parameter in uploadFacebookVideo fills those with the file path and its type.
platform::SocialParam text(std::string value) { return {std::move(value), {}, {}}; }

// Formats the code and the description for the alerts. For code 5 and description "Timed out" this
// gives " 5: Timed out", so "Error" + this reads "Error 5: Timed out".
std::string codeMessage(const platform::ServiceError& error)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " %d: ", error.code);
    return buffer + error.localizedDescription;
}

} // namespace

// The client is created on the first call and reused after that. After setSharedFacebook(nullptr),
// the next call creates a new one.
std::shared_ptr<platform::SocialClient> ShareMainView::sharedFacebook()
{
    auto& client = facebookSlot();
    if (!client)
        client = std::make_shared<platform::SocialHttpClient>();
    return client;
}

void ShareMainView::setSharedFacebook(std::shared_ptr<platform::SocialClient> client)
{
    facebookSlot() = std::move(client);
}

// ---- The progress view

void ShareMainView::showFacebookBackground()
{
    // Resets the shared progress view to its plain "Working..." state: the cancel button and the
    // bar are hidden and the bar goes back to zero. facebookCheckUserVideoLimit and
    // uploadFacebookVideo show both again later.
    FacebookUpload& background = *m_facebookBackground;
    background.facebookProgressLabel()->setText(platform::localized("Working..."));
    background.facebookCancelUploadButton()->setHidden(true);
    background.progressViewFacebookUpload()->setProgress(0);
    background.progressViewFacebookUpload()->setHidden(true);
    showSubview(m_facebookBackground);
}

// Picks the screen that follows by share type. The two video-site types get their finished views.
// The video upload gets the fan question when the social app or a web like link is available;
// otherwise it shows the finished view and checks for the rating dialog at once.
void ShareMainView::hideFacebookBackground()
{
    removeSubview(m_facebookBackground);
    if (m_shareType == kShareVideoToYouTube) {
        showYouTubeFinishedView();
    } else if (m_shareType == kShareYouTubeLinkToFacebook) {
        showFacebookDidFinishUpload();
    } else if (isFacebookApplicationInstalled()) {
        facebookIsUserFan();
    } else {
        showFacebookDidFinishUpload();
        rateIfDue([] {});
    }
}

// ---- Login

void ShareMainView::showFacebookUpload()
{
    showFacebookBackground();
    // Cancelling the pending call first means repeated taps leave only one login waiting for the
    // delay.
    platform::RunLoop::main().cancelPrevious(this, kFacebookLoginCall);
    platform::RunLoop::main().performAfter(this, kFacebookLoginCall, kFacebookLoginDelay, [this] { facebookLogin(); });
}

// Reuses the shared client. A session that is still valid goes straight to facebookUserDidLogin.
// Otherwise the sign-on starts. If authorize reports that it continues in the browser, the app
// quits.
void ShareMainView::facebookLogin()
{
    if (!m_facebook)
        m_facebook = sharedFacebook();
    SharingSessionData* record = sharingSessionData();
    if (m_shareType == kShareVideoToYouTube && record)
        record->setShareType(kShareYouTubeLinkToFacebook);
    if (m_facebook->isSessionValid()) {
        facebookUserDidLogin();
        return;
    }
    // The sign-on may leave the app: what to resume is saved first.
    markSingleSignOnActive();
    // The delegate is set before authorize so that socialDidLogin and socialDidNotLogin reach this
    // view.
    m_facebook->setSessionDelegate(this);
    if (m_facebook->authorize({"publish_stream"}, this)) {
        platform::log(
            "ShareMainView: the sign-on goes on in the browser; the app ends and its return resumes the share\n");
        if (platform::Application* application = platform::Application::shared())
            application->quit();
    }
}

void ShareMainView::facebookLogout()
{
    if (m_facebook)
        m_facebook->logout(this);
}

void ShareMainView::socialDidLogin() { facebookUserDidLogin(); }

// A failed or cancelled login is handled the same way whatever the flag says: the progress view
// goes and the action sheet returns.
void ShareMainView::socialDidNotLogin(bool)
{
    removeSubview(m_facebookBackground);
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::facebookUserDidLogin()
{
    // The login has finished, so the sign-on data kept for resuming is no longer needed.
    if (SharingSessionData* record = sharingSessionData())
        record->clearSingleSignOnData();
    // The video-site types post the link through the feed dialog. Every other type goes to the
    // comment form for the video upload.
    if (m_shareType == kShareVideoToYouTube || m_shareType == kShareYouTubeLinkToFacebook)
        facebookStreamPublish();
    else
        proceedToUploadMedia();
}

// ---- The video upload

void ShareMainView::proceedToUploadMedia() { facebookShowUploadView(); }

void ShareMainView::facebookShowUploadView()
{
    removeSubview(m_facebookBackground);
    FacebookBeforeUploadView& form = *m_facebookBeforeUploadView;
    form.labelDescription()->setText(platform::localized("Add your comment:"));
    form.closeButton()->setTitle(platform::localized("Close"));
    form.shareButton()->setTitle(platform::localized("Upload to Facebook"));
    showSubview(m_facebookBeforeUploadView);
    // The form gets its parameters only after it is on screen.
    form.setParams(view());
}

void ShareMainView::uploadVideoToFacebook()
{
    // Keeps the device from sleeping while the check and the upload run.
    setIdleTimerDisabled(true);
    std::string comment = m_facebookBeforeUploadView->descriptionView()->text();
    // An empty comment becomes nullopt, so descriptionWithPromo returns the promo text alone, or
    // nothing at all.
    m_fbDescription = comment.empty() ? std::nullopt : std::optional(comment);
    removeSubview(m_facebookBeforeUploadView);
    showSubview(m_facebookBackground);
    // The upload-limit check always comes first; the upload itself starts from
    // socialRequestDidLoad.
    facebookCheckUserVideoLimit();
}

void ShareMainView::closeFacebookUploadView()
{
    removeSubview(m_facebookBeforeUploadView);
    closeModalDialog();
}

void ShareMainView::facebookCheckUserVideoLimit()
{
    FacebookUpload& background = *m_facebookBackground;
    background.facebookProgressLabel()->setText(platform::localized("Checking user upload limit..."));
    background.progressViewFacebookUpload()->setProgress(0);
    background.progressViewFacebookUpload()->setHidden(false);
    background.facebookCancelUploadButton()->setTitle(platform::localized("Cancel upload"));
    background.facebookCancelUploadButton()->setHidden(false);
    if (!m_facebook)
        m_facebook = sharedFacebook();
    // The actionType parameter repeats the method name. socialRequestDidLoad and
    // socialRequestDidFail use it to tell this reply from the upload and the fan check.
    m_facebook->requestWithMethodName(kUploadLimitsMethod, {{"actionType", text(kUploadLimitsMethod)}}, "POST", this);
}

void ShareMainView::uploadFacebookVideo()
{
    FacebookUpload& background = *m_facebookBackground;
    background.facebookProgressLabel()->setText(platform::localized("Uploading video..."));
    background.progressViewFacebookUpload()->setProgress(0);
    background.progressViewFacebookUpload()->setHidden(false);
    background.facebookCancelUploadButton()->setTitle(platform::localized("Cancel upload"));
    background.facebookCancelUploadButton()->setHidden(false);
    // The title is fixed. A description is added only when there is a comment or a promo text.
    platform::SocialParams params{{"title", text("Tavrin")}};
    if (auto description = descriptionWithPromo(m_fbDescription))
        params.push_back({"description", text(*description)});
    params.push_back({"video", {{}, m_videoPath, videoMailAttachmentType(m_videoPath).first}});
    params.push_back({"actionType", text(kVideoUploadMethod)});
    // m_facebook is the client that facebookCheckUserVideoLimit set before this upload.
    m_facebook->requestWithMethodName(kVideoUploadMethod, params, "POST", this);
}

void ShareMainView::updateFacebookUploadProgress(float progress)
{
    m_facebookBackground->progressViewFacebookUpload()->setProgress(progress);
}

void ShareMainView::cancelFacebookUpload()
{
    if (m_facebook)
        m_facebook->cancelCurrentRequest();
}

// Routes each reply by its actionType tag. Replies with any other tag are ignored.
void ShareMainView::socialRequestDidLoad(const platform::SocialParams& params, const platform::Value& result)
{
    std::string action = platform::socialParam(params, "actionType");
    if (action == kUploadLimitsMethod) {
        const platform::Value& size = result["size"];
        // The limit may arrive as a string or as an integer. A missing or other value counts as 0,
        // which refuses any non-empty file.
        int64_t limit = size.isString() ? std::atoll(size.asString().c_str()) : size.asInteger(0);
        std::error_code ec;
        auto length = std::filesystem::file_size(m_videoPath, ec);
        if (ec)
            length = 0;
        // Only a file larger than the limit is refused. With limit "1048576" and a 2000000-byte
        // file, the alert shows and the share closes. An equal size uploads. An unreadable file
        // counts as 0 bytes.
        if (limit < int64_t(length)) {
            showAlert("Info",
                "Can not upload to Facebook. Video size exceeds your Facebook upload limit. To increase "
                "video upload limits, you can verify your account with Facebook",
                "OK", {}, 0);
            removeSubview(m_facebookBackground);
            closeShareMainViewWithActionSheetBackOn();
        } else {
            uploadFacebookVideo();
        }
    } else if (action == kVideoUploadMethod) {
        const platform::Value& link = result["link"];
        const platform::Value& thumb = result["src_big"];
        // Only string values are kept. Any other value leaves the address unset.
        m_facebookVideoUrl = link.isString() ? std::optional(link.asString()) : std::nullopt;
        m_facebookVideoThumbUrl = thumb.isString() ? std::optional(thumb.asString()) : std::nullopt;
        // hideFacebookBackground moves on, to the fan question or to the finished view.
        hideFacebookBackground();
    } else if (action == kIsFanMethod) {
        // The question is asked only when the answer reads as "0", the number 0 or false. Any
        // other answer counts as already a fan.
        bool notFan = (result.isString() && result.asString() == "0") || (result.isNumber() && result.asInteger(1) == 0)
            || (result.type() == platform::Value::Type::Bool && !result.asBool());
        becomeFBPageFan(notFan);
    }
}

void ShareMainView::socialRequestDidFail(const platform::SocialParams& params, const platform::ServiceError& error)
{
    std::string action = platform::socialParam(params, "actionType");
    if (action == kIsFanMethod) {
        // A failed fan check still asks the question.
        becomeFBPageFan(true);
        return;
    }
    std::string message;
    // A failure in the client's cancel domain reads as a user cancel, for example after
    // cancelFacebookUpload.
    bool cancelled = error.domain == platform::SocialClient::kCancelDomain;
    if (cancelled)
        message = "Upload canceled";
    else if (error.code == kSessionExpiredCode)
        message = "Your session has expired. Please login.";
    else
        message = "Error" + codeMessage(error);
    // The tag tells the alert's handler which step failed. A failed limit check gets its own tag.
    // A cancelled check and every upload failure share the upload tag.
    int tag = !cancelled && action == kUploadLimitsMethod ? kFacebookLimitCheckFailedAlertTag
                                                          : kFacebookUploadFailedAlertTag;
    showAlert("Error", message, "Cancel", {"Retry"}, tag);
}

// ---- After the upload or the post

void ShareMainView::showDidFinishedUpload()
{
    // For the video-site types, hideFacebookBackground removes the progress view and shows their
    // finished view. The video upload shows its own finished view here.
    if (m_shareType == kShareVideoToYouTube || m_shareType == kShareYouTubeLinkToFacebook)
        hideFacebookBackground();
    else
        showFacebookDidFinishUpload();
}

bool ShareMainView::isFacebookApplicationInstalled() const
{
    // A like link of "0" turns the fan question off. A web like link allows it without probing for
    // the app.
    const std::string& like = AppsGridNews::sharedAppsGridNews()->fbLikeLink();
    if (like == "0")
        return false;
    if (like.rfind("http", 0) == 0)
        return true;
    platform::Application* application = platform::Application::shared();
    return application ? application->canOpenURL("fb://") : platform::UrlOpener().canOpenURL("fb://");
}

void ShareMainView::facebookIsUserFan()
{
    std::string pageId = AboutLinks::facebookPageId();
    // The reply goes to socialRequestDidLoad, or to socialRequestDidFail, which both end in
    // becomeFBPageFan.
    m_facebook->requestWithMethodName(kIsFanMethod, {{"page_id", text(pageId)}, {"actionType", text(kIsFanMethod)}},
        "POST", this);
}

void ShareMainView::becomeFBPageFan(bool ask)
{
    // The finished view comes first; the fan alert or the rating check follows on top of it.
    showDidFinishedUpload();
    if (ask)
        showAlert("Tavrin", "Become a fan on Facebook?", "NO", {"YES"}, kFacebookFanAlertTag);
    else
        rateIfDue([] {});
}

std::optional<std::string> ShareMainView::facebookLikeLink(const std::string& pattern, const std::string& pageId)
{
    std::string link = pattern.empty() || pattern == "0" ? std::string("fb://profile/%@/info") : pattern;
    // One placeholder, filled with the page id; nothing else in the pattern is read as a format.
    if (size_t at = link.find("%@"); at != std::string::npos)
        link.replace(at, 2, pageId);
    std::string scheme = platform::UrlOpener::schemeOf(link);
    // Only web addresses and fb: addresses are opened.
    if (scheme != "http" && scheme != "https" && scheme != "fb") {
        platform::log("ShareMainView: the like link is not a web or social-app address; not opened\n");
        return std::nullopt;
    }
    return link;
}

void ShareMainView::openFacebookLikeLink()
{
    auto link = facebookLikeLink(AppsGridNews::sharedAppsGridNews()->fbLikeLink(), AboutLinks::facebookPageId());
    if (!link)
        return;
    // Without a shared application the link is not opened.
    if (platform::Application* application = platform::Application::shared())
        application->openURL(*link);
}

void ShareMainView::showFacebookDidFinishUpload()
{
    // Logs the share each time this view is shown.
    logSharedEvent("facebook");
    FacebookUploadFinished& finished = *m_facebookUploadFinished;
    finished.labelTitle()->setText(platform::localized("Your video was uploaded to Facebook."));
    finished.buttonSendViaEmail()->setTitle(platform::localized("Send via email"));
    finished.buttonClose()->setTitle(platform::localized("Close"));
    showSubview(m_facebookUploadFinished);
}

void ShareMainView::closeFacebookUploadFinish()
{
    removeSubview(m_facebookUploadFinished);
    closeModalDialog();
}

// ---- The feed post of the video-site link

void ShareMainView::shareToFacebook()
{
    // Called from the video-site finished view: that view goes, the progress view replaces it, and
    // the login leads to the feed post.
    removeSubview(m_uploadYouTubeFinished);
    showFacebookBackground();
    facebookLogin();
}

platform::SocialParams ShareMainView::streamPublishParams() const
{
    // Each optional attachment field is set only when its value exists. The watch address serves
    // as both caption and href.
    platform::Value::Dictionary actionLink{{"text", platform::Value("Tavrin")},
        {"href", platform::Value(AboutLinks::makerWebSite())}};
    platform::Value::Dictionary attachment;
    auto put = [&attachment](const char* key, const std::optional<std::string>& value) {
        if (value)
            attachment[key] = platform::Value(*value);
    };
    put("name", m_ytTitle);
    put("caption", m_youtubeVideoUrl);
    put("description", descriptionWithPromo(m_ytDescription));
    put("href", m_youtubeVideoUrl);
    // The media entry is added only when there is a thumbnail or a player address, and it holds
    // only the addresses that exist.
    if (m_youtubeVideoThumbUrl || m_youtubeVideoSwfUrl) {
        platform::Value::Dictionary media{{"type", platform::Value("flash")}};
        if (m_youtubeVideoThumbUrl)
            media["imgsrc"] = platform::Value(*m_youtubeVideoThumbUrl);
        if (m_youtubeVideoSwfUrl)
            media["swfsrc"] = platform::Value(*m_youtubeVideoSwfUrl);
        attachment["media"] = platform::Value(platform::Value::Array{platform::Value(std::move(media))});
    }
    // action_links and attachment are sent as JSON text. The kPublishAction tag marks this dialog
    // for socialDialogDidComplete.
    return {{"action_links",
                text(platform::Json::serialize(platform::Value(platform::Value::Array{platform::Value(actionLink)})))},
        {"attachment", text(platform::Json::serialize(platform::Value(attachment)))},
        {"actionType", text(kPublishAction)}};
}

void ShareMainView::facebookStreamPublish()
{
    if (!m_facebook)
        m_facebook = sharedFacebook();
    m_facebook->dialog("stream.publish", streamPublishParams(), this);
}

void ShareMainView::socialDialogDidComplete(const platform::SocialParams& params)
{
    // Completions of any other dialog are ignored.
    if (platform::socialParam(params, "actionType") != kPublishAction)
        return;
    // When the fan question applies, the progress view stays up until becomeFBPageFan replaces it.
    if (isFacebookApplicationInstalled()) {
        facebookIsUserFan();
    } else {
        removeSubview(m_facebookBackground);
        showYouTubeFinishedView();
    }
}

void ShareMainView::socialDialogDidNotComplete(const platform::SocialParams&)
{
    removeSubview(m_facebookBackground);
    // The original video-site share closes the whole dialog. Other types return to the action
    // sheet.
    if (m_shareType == kShareVideoToYouTube)
        closeModalDialog();
    else
        closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::socialDialogDidFail(const platform::SocialParams&, const platform::ServiceError& error)
{
    if (error.code == kSessionExpiredCode) {
        removeSubview(m_facebookBackground);
        // The expired session goes first, so the login asks again instead of posting with it once more.
        facebookLogout();
        facebookLogin();
        showAlert("Error", "Your session has expired. Please login.", "OK", {}, 0);
    } else if (error.code == platform::SocialClient::kNoNetworkCode) {
        showAlert("Error", "Error" + codeMessage(error), "Cancel", {"Retry"}, kFacebookNoNetworkAlertTag);
    } else if (error.code == kCancelledCode) {
        // With a session that is still valid, this opens the post dialog again at once.
        facebookLogin();
    } else {
        // After any other error the progress view goes, the login runs again and the error is
        // shown.
        removeSubview(m_facebookBackground);
        facebookLogin();
        showAlert("Error", "Error" + codeMessage(error), "OK", {}, 0);
    }
}
