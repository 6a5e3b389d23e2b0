// The video-site upload of share type 1: the upload with its progress and cancel, the entry read back for
// the video's addresses, the registration with the content server, and the finished view.
#include "Classes/Sharing/ShareMainView.h"

#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Sharing/ShareProgressViews.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Classes/Sharing/VideoRegistration.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/TextCase.h"
#include "Platform/Services/AtomEntry.h"
#include "Platform/Services/VideoServiceClient.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// Holds the video service shared by every view. sharedYouTubeService fills it, and
// setSharedYouTubeService replaces it.
std::shared_ptr<platform::VideoUploadService>& youTubeServiceSlot()
{
    static std::shared_ptr<platform::VideoUploadService> service;
    return service;
}

} // namespace

// The service is created on the first call with caching, next-link following and retries turned
// on. A service set through setSharedYouTubeService is used as it was given, without these
// settings.
std::shared_ptr<platform::VideoUploadService> ShareMainView::sharedYouTubeService()
{
    auto& service = youTubeServiceSlot();
    if (!service) {
        service = std::make_shared<platform::VideoServiceClient>();
        service->setShouldCacheDatedData(true);
        service->setServiceShouldFollowNextLinks(true);
        service->setIsServiceRetryEnabled(true);
    }
    return service;
}

void ShareMainView::setSharedYouTubeService(std::shared_ptr<platform::VideoUploadService> service)
{
    youTubeServiceSlot() = std::move(service);
}

// The credentials and developer key are set on the shared service on every call, so the latest
// user applies to all of its later requests.
platform::VideoUploadService& ShareMainView::youTubeServiceWithUser(const std::string& user,
    const std::string& password)
{
    platform::VideoUploadService& service = *sharedYouTubeService();
    service.setCredentials(user, password);
    service.setDeveloperKey(platform::Settings::shared().string(kDeveloperKeySetting));
    return service;
}

// Newlines in the promo become spaces, and the promo is appended with no separator. Description
// "Hi" and promo "A\nB" give "HiA B". With neither, the result is nullopt.
std::optional<std::string> ShareMainView::descriptionWithPromo(const std::optional<std::string>& description)
{
    std::optional<std::string> promo = AppsGridNews::sharedAppsGridNews()->promoText();
    if (promo)
        std::replace(promo->begin(), promo->end(), '\n', ' ');
    if (description && promo)
        return *description + *promo;
    return description ? description : promo;
}

// Finds the first exact match of start, then the first case-insensitive match of end after it. The
// text in between must be quoted: content "url='a.jpg' w" with start "url=" and end " " gives
// a.jpg.
std::optional<std::string> ShareMainView::getSubstring(const std::string& start, const std::string& end,
    const std::string& content)
{
    size_t at = content.find(start);
    if (at == std::string::npos)
        return std::nullopt;
    std::string rest = content.substr(at + start.size());
    auto it = std::search(rest.begin(), rest.end(), end.begin(), end.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    if (it == rest.end() && !end.empty())
        return std::nullopt;
    std::string between(rest.begin(), it);
    // Only a quoted value counts: at least its two quotes, the same at both ends.
    if (between.size() < 2 || (between.front() != '"' && between.front() != '\'') || between.back() != between.front())
        return std::nullopt;
    return between.substr(1, between.size() - 2);
}

// The upload form is complete: its fields are taken, the form goes and the upload starts.
void ShareMainView::showYouTubeUploadProgress()
{
    YouTubeUpload& form = *m_youtubeupload;
    m_ytUsername = form.usernameView()->text();
    m_ytPassword = form.passwordView()->text();
    m_ytTitle = form.titleView()->text();
    m_ytDescription = form.descriptionView()->text();
    removeSubview(m_youtubeupload);

    m_youTubeUploadProgress->labelUpload()->setText(platform::localized("Uploading video..."));
    m_youTubeUploadProgress->buttonStopUploading()->setTitle(platform::localized("Cancel upload"));
    showSubview(m_youTubeUploadProgress);
    m_youTubeUploadProgress->progressView()->setHidden(false);
    m_youTubeUploadProgress->progressView()->setProgress(0);
    // The title, user and description come from the optionals just filled from the form. Keywords
    // come from the settings.
    uploadVideoFileWithUserName(*m_ytUsername, *m_ytPassword, m_videoPath, *m_ytTitle, kVideoCategory, *m_ytDescription,
        platform::Settings::shared().string(kKeywordsSetting));
}

void ShareMainView::uploadVideoFileWithUserName(const std::string& user, const std::string& password,
    const std::string& videoPath, const std::string& title, const std::string& category, const std::string& description,
    const std::string& keywords)
{
    // Keeps the device awake during the upload. uploadTicketFinished, stopUploadClicked and
    // closeUploadToYouTubeViews turn the idle timer back on.
    setIdleTimerDisabled(true);
    platform::VideoUploadRequest request;
    request.title = title;
    request.description
        = descriptionWithPromo(description.empty() ? std::nullopt : std::optional(description)).value_or("");
    request.category = category;
    request.keywords = keywords;
    request.isPrivate = false;
    request.videoPath = videoPath;
    // The file's name, without its directories, is the slug.
    request.slug = std::filesystem::path(videoPath).filename().string();
    // The callbacks hold only a weak pointer, so they do nothing once the view is gone.
    // shared_from_this needs the view to be owned by a shared_ptr.
    std::weak_ptr<ShareMainView> weak = std::static_pointer_cast<ShareMainView>(shared_from_this());
    // A non-zero ticket marks an upload in flight, which stopUploadClicked checks.
    m_uploadTicket = youTubeServiceWithUser(user, password)
                         .uploadVideo(
                             request,
                             [weak](uint64_t delivered, uint64_t total) {
                                 if (auto self = weak.lock())
                                     self->ticketHasDeliveredByteCount(delivered, total);
                             },
                             [weak](std::optional<platform::VideoEntry> entry,
                                 std::optional<platform::ServiceError> error) {
                                 if (auto self = weak.lock())
                                     self->uploadTicketFinished(std::move(entry), std::move(error));
                             });
}

void ShareMainView::ticketHasDeliveredByteCount(uint64_t delivered, uint64_t total)
{
    // A zero total shows 0 instead of dividing by zero. For example, 512 of 2048 bytes gives 0.25.
    float progress = total == 0 ? 0.f : float(double(delivered) / double(total));
    m_youTubeUploadProgress->progressView()->setProgress(progress);
}

void ShareMainView::stopUploadClicked()
{
    // Once the video is up, the entry and the registration finish on their own: a cancel then would
    // bring the form back under the finished view and let the same video go up twice.
    if (!m_uploadTicket)
        return;
    setIdleTimerDisabled(false);
    sharedYouTubeService()->cancel(m_uploadTicket);
    m_uploadTicket = 0;
    // The progress view goes and the form returns so that the user can try again.
    removeSubview(m_youTubeUploadProgress);
    showYouTubeUpload();
}

void ShareMainView::uploadTicketFinished(std::optional<platform::VideoEntry> entry,
    std::optional<platform::ServiceError> error)
{
    // The ticket is cleared first, so a cancel from this point on is ignored.
    m_uploadTicket = 0;
    setIdleTimerDisabled(false);
    if (error || !entry) {
        std::string message;
        // Server codes are compared in lowercase, so "BadAuthentication" gives the wrong-password
        // message. Other server codes get a general message. Errors without a code show their own
        // description.
        std::string code = error ? platform::lowered(error->serverCode) : std::string();
        if (code == "captcharequired")
            message = "Cannot upload at the moment. Try again in 10 sec.";
        else if (code == "badauthentication")
            message = "Wrong username or password";
        else if (!code.empty())
            message = "Error while uploading to YouTube";
        else
            message = error ? error->localizedDescription : std::string("Error while uploading to YouTube");
        showAlert("Error", message, "OK", {}, 0);
        closeUploadToYouTubeOnErrorView();
        showYouTubeUpload();
        // What the user typed stays; the form's default title is only for a first try.
        if (m_ytTitle && !m_ytTitle->empty())
            m_youtubeupload->titleView()->setText(*m_ytTitle);
        return;
    }

    // Takes the thumbnail and the player address from the entry text; the player address gets
    // "&autoplay=1". The first link is the watch address. All three are stored on the view and in
    // the saved record. The video is then registered before the finished view shows.
    auto finish = [this, entry = *entry](std::optional<std::string> text) {
        std::optional<std::string> thumb;
        std::optional<std::string> player;
        if (text) {
            thumb = getSubstring("media:thumbnail url=", " ", *text);
            player = getSubstring("media:content url=", " ", *text);
            if (player)
                *player += "&autoplay=1";
        }
        std::optional<std::string> watch;
        if (!entry.links.empty())
            watch = entry.links.front();
        m_youtubeVideoThumbUrl = thumb;
        m_youtubeVideoSwfUrl = player;
        m_youtubeVideoUrl = watch;
        if (SharingSessionData* record = sharingSessionData()) {
            record->setYtTitle(m_ytTitle);
            record->setYtDescription(m_ytDescription);
            record->setYoutubeVideoSwfUrl(player);
            record->setYoutubeVideoThumbUrl(thumb);
            record->setYoutubeVideoUrl(watch);
        }
        auto done = [this] {
            m_youTubeUploadProgress->progressView()->setHidden(true);
            closeUploadToYouTubeViews();
        };
        // Without a watch address there is nothing to register.
        if (!watch)
            return done();
        std::weak_ptr<ShareMainView> weak = std::static_pointer_cast<ShareMainView>(shared_from_this());
        VideoRegistration::registerVideo(*watch, [weak, done] {
            // done runs only while the view still exists.
            if (weak.lock())
                done();
        });
    };
    // Without a self address, no text is fetched, so the thumbnail and the player address stay
    // unset.
    if (entry->selfUrl.empty())
        return finish(std::nullopt);
    std::weak_ptr<ShareMainView> weak = std::static_pointer_cast<ShareMainView>(shared_from_this());
    sharedYouTubeService()->fetchEntryText(entry->selfUrl, kEntryTimeout,
        [weak, finish](std::optional<std::string> text) {
            if (weak.lock())
                finish(std::move(text));
        });
}

void ShareMainView::closeUploadToYouTubeViews()
{
    setIdleTimerDisabled(false);
    removeSubview(m_youTubeUploadProgress);
    // The rating check runs on top of the finished view.
    showYouTubeFinishedView();
    rateIfDue([] {});
}

void ShareMainView::showYouTubeFinishedView()
{
    YouTubeUploadFinished& finished = *m_uploadYouTubeFinished;
    finished.labelUploadFinished()->setText(platform::localized("Your video was uploaded to YouTube."));
    finished.buttonPostToFacebook()->setTitle(platform::localized("Post to Facebook"));
    finished.buttonSendViaEmail()->setTitle(platform::localized("Send via email"));
    finished.buttonClose()->setTitle(platform::localized("Close"));
    showSubview(m_uploadYouTubeFinished);
}

void ShareMainView::hideUploadProgress() { removeSubview(m_youTubeUploadProgress); }

void ShareMainView::hideShareToYouTubeAndCloseModalView() { closeModalDialog(); }

void ShareMainView::closeUploadYouTubeFinished()
{
    // The share is logged when this view is closed, not when it is shown.
    logSharedEvent("youtube");
    removeSubview(m_uploadYouTubeFinished);
    closeModalDialog();
}
