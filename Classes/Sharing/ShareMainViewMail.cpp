// The video mail (type 3), the link mail of the finished views, the composer's results, and saving the
// video to the photo library (type 4).
#include "Classes/Sharing/ShareMainView.h"

#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/HtmlEntities.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/PhotoLibrary.h"
#include "Platform/Services/XdgEmailTransport.h"
#include "Platform/UI/Screen.h"

#include <filesystem>

namespace {

constexpr const char* kVideoMailSubject = "Tavrin video";
constexpr const char* kVideoName = "Tavrin";
// showAlert takes this text as it is, while showSendMail localizes it.
constexpr const char* kNoMailClient = "Cannot send email, you do not have configured mail client";

// Returns none when there is no shared news object or it has no promo. Callers append
// value_or(""), so a missing promo adds nothing.
std::optional<std::string> promoHTML()
{
    std::shared_ptr<AppsGridNews> news = AppsGridNews::sharedAppsGridNews();
    return news ? news->promoHTML() : std::nullopt;
}

} // namespace

std::string ShareMainView::videoMailBody(uint64_t fileSize, const std::optional<std::string>& promo)
{
    // Integer division truncates. For example, 1,536,000 bytes gives "1500 kB" and 1,023 bytes
    // gives "0 kB".
    return "<p>Video size: " + std::to_string(fileSize / 1024) + " kB</p>" + promo.value_or("");
}

std::pair<std::string, std::string> ShareMainView::videoMailAttachmentType(const std::string& videoPath)
{
    // The comparison is exact and case-sensitive. "/tmp/x.mp4" gives ("video/mp4", "Tavrin.mp4"),
    // while any other extension, or none, gives the AVI type and name.
    if (std::filesystem::path(videoPath).extension() == ".mp4")
        return {"video/mp4", std::string(kVideoName) + ".mp4"};
    return {"video/x-msvideo", std::string(kVideoName) + ".avi"};
}

std::string ShareMainView::linkMailBody(const std::string& url, const std::optional<std::string>& promo)
{
    // The address comes from a server's reply: it must stay text inside the link.
    std::string escaped = platform::HtmlEntities::escape(url);
    return "<p><a href=\"" + escaped + "\">" + escaped + "</a></p>" + promo.value_or("");
}

std::shared_ptr<platform::MailComposeViewController> ShareMainView::makeMailComposer()
{
    // Uses the transport set with setMailTransport when there is one; otherwise the composer's
    // default. Tablets show the composer as a form sheet, phones with a horizontal flip.
    auto composer = m_mailTransport ? std::make_shared<platform::MailComposeViewController>(m_mailTransport)
                                    : std::make_shared<platform::MailComposeViewController>();
    composer->setMailComposeDelegate(this);
    if (platform::Screen::main().isTablet())
        composer->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    else
        composer->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    return composer;
}

void ShareMainView::showSendMailWithAttachment()
{
    // With no mail client, the alert carries tag 8, so the alert handler decides what follows.
    if (!platform::MailComposeViewController::canSendMail()) {
        showAlert("Error", kNoMailClient, "OK", {}, kNoMailAccountAlertTag);
        return;
    }
    std::shared_ptr<platform::MailComposeViewController> composer = makeMailComposer();
    composer->setSubject(platform::localized(kVideoMailSubject));
    // If the video cannot be read, the composer still opens with a subject only; the failure is
    // logged.
    if (std::optional<platform::Files::Bytes> video = platform::Files::read(m_videoPath)) {
        composer->setMessageBody(videoMailBody(video->size(), promoHTML()), true);
        auto [type, name] = videoMailAttachmentType(m_videoPath);
        composer->addAttachmentData(std::move(*video), type, name);
    } else {
        platform::log("ShareMainView: the video %s could not be read for the mail\n", m_videoPath.c_str());
    }
    // The keyed call replaces any pending presentation, so repeated calls present one composer 0.3
    // s later. The lambda holds the composer until then.
    platform::RunLoop::main().cancelPrevious(this, kShowMailFormCall);
    platform::RunLoop::main().performAfter(this, kShowMailFormCall, kMailPresentDelay,
        [this, composer] { showMailFormWithAttachment(composer); });
}

void ShareMainView::showMailFormWithAttachment(std::shared_ptr<platform::MailComposeViewController> composer)
{
    // The composer is kept so that dismissMailComposerNow can check that it is the one on screen.
    m_mailComposer = std::move(composer);
    presentModalViewController(m_mailComposer, true);
}

void ShareMainView::showSendMail()
{
    if (!platform::MailComposeViewController::canSendMail()) {
        // Built directly instead of through showAlert, so this alert carries no tag.
        auto alert = std::make_shared<platform::AlertView>(platform::localized("Error"),
            platform::localized(kNoMailClient), nullptr, platform::localized("OK"), std::vector<std::string>{});
        alert->show();
        return;
    }
    std::shared_ptr<platform::MailComposeViewController> composer = makeMailComposer();
    // For type kShareVideoToFacebook, the mail uses a fixed subject and the social link. Every
    // other type uses the title the upload form took and the video-site link. A missing value
    // becomes empty.
    if (m_shareType == kShareVideoToFacebook) {
        composer->setSubject(kVideoName);
        composer->setMessageBody(linkMailBody(m_facebookVideoUrl.value_or(""), promoHTML()), true);
    } else {
        composer->setSubject(m_ytTitle.value_or(""));
        composer->setMessageBody(linkMailBody(m_youtubeVideoUrl.value_or(""), promoHTML()), true);
    }
    // No delay here, unlike the video mail: the composer is presented at once.
    showMailFormWithAttachment(std::move(composer));
}

void ShareMainView::mailComposeController(platform::MailComposeViewController&, platform::MailComposeResult result,
    const std::string& error)
{
    // Only Cancelled chooses the dismissal that may go back to the share sheet. Saved, Sent and
    // Failed leave the screen with an alert whose tag the alert handler routes.
    void (ShareMainView::*dismissal)() = &ShareMainView::sendMailDismissMailDialogNoSheet;
    switch (result) {
    case platform::MailComposeResult::Cancelled:
        dismissal = &ShareMainView::sendMailDismissMailDialog;
        break;
    case platform::MailComposeResult::Saved:
        showAlert("Info", "Mail was saved to drafts folder.", "OK", {}, kMailSavedAlertTag);
        break;
    case platform::MailComposeResult::Sent:
        logSharedEvent("email");
        showAlert("Info", "Mail was sent.", "OK", {}, kMailSentAlertTag);
        break;
    case platform::MailComposeResult::Failed:
        showAlert("Error", platform::localized("Mail was not sent. Error:") + " " + error, "OK", {},
            kMailFailedAlertTag);
        break;
    }
    // Dismissal runs 0.5 s later, and the key replaces any dismissal still pending.
    platform::RunLoop::main().cancelPrevious(this, kDismissMailDialogCall);
    platform::RunLoop::main().performAfter(this, kDismissMailDialogCall, kMailDismissDelay,
        [this, dismissal] { (this->*dismissal)(); });
}

void ShareMainView::dismissMailComposerNow()
{
    // Both pending calls are cancelled, so a delayed present or dismiss cannot act after the
    // composer is gone.
    platform::RunLoop::main().cancelPrevious(this, kShowMailFormCall);
    platform::RunLoop::main().cancelPrevious(this, kDismissMailDialogCall);
    // Moving it out leaves m_mailComposer empty whatever happens below.
    std::shared_ptr<platform::MailComposeViewController> composer = std::move(m_mailComposer);
    // Only a composer still on screen: with nothing presented the screen would dismiss itself.
    if (composer && modalViewController() == composer.get())
        dismissModalViewControllerAnimated(false);
}

void ShareMainView::sendMailDismissMailDialog()
{
    sendMailDismissMailDialogNoSheet();
    // Only the video mail returns to the sheet; after a link mail the finished view stays.
    if (m_shareType == kShareVideoByMail)
        closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::sendMailDismissMailDialogNoSheet()
{
    // Holds a strong reference so the screen outlives the dismissal in this call, even if that
    // dismissal drops its last other owner.
    std::shared_ptr<platform::ViewController> keep = shared_from_this();
    dismissMailComposerNow();
}

// ---- The photo library

void ShareMainView::saveToPhotos()
{
    // An incompatible video takes the same error path as a failure reported by the library.
    if (!platform::PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum(m_videoPath)) {
        errorSavingToPhotos("Converted video is not compatible with photos album!");
        return;
    }
    // The callback owns the screen, so it stays alive until the library answers.
    auto self = std::static_pointer_cast<ShareMainView>(shared_from_this());
    platform::PhotoLibrary::saveVideoToSavedPhotosAlbum(m_videoPath,
        [self](const std::optional<std::string>& error) { self->videoDidFinishSaving(error); });
}

void ShareMainView::videoDidFinishSaving(const std::optional<std::string>& error)
{
    // An error text present means failure, and that text becomes the alert's message.
    if (error)
        errorSavingToPhotos(*error);
    else
        doneSavingToPhotos();
}

void ShareMainView::doneSavingToPhotos()
{
    // A share is logged only after the library confirms the save; the alert carries tag 15.
    logSharedEvent("library");
    showAlert("", "Your video was saved to Photos.", "OK", {}, kPhotosSavedAlertTag);
}

void ShareMainView::errorSavingToPhotos(const std::string& message)
{
    // Tag 14 routes this alert in the handler.
    showAlert("Cannot save to Photos.", message, "OK", {}, kPhotosSaveFailedAlertTag);
}
