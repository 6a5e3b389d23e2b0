// The share screen's forms, progress and finished views: made with the screen's view from its layout, their
// buttons wired to the screen's steps, and the upload form shown with the stored login.
#include "Classes/Sharing/ShareMainView.h"

#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Sharing/ShareProgressViews.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

namespace {

// The title the upload form offers.
constexpr const char* kDefaultVideoTitle = "Tavrin";

} // namespace

// Each view is built from the layout but not shown; the flows add it later with showSubview. The
// upload form and the social form also take the screen as their delegate, so their completion
// comes back as showYouTubeUploadProgress and uploadVideoToFacebook.
void ShareMainView::makeShareViews(const SceneLayout& layout)
{
    // Binds a member-function pointer to a button's TouchUpInside. The handler captures the raw
    // screen pointer, so the tap calls that step on this screen.
    auto tap = [this](const std::shared_ptr<platform::Button>& button, void (ShareMainView::*step)()) {
        button->addTarget(this, platform::ControlEvent::TouchUpInside, [this, step] { (this->*step)(); });
    };
    m_youtubeupload = std::make_shared<YouTubeUpload>(layout);
    m_youtubeupload->setDelegate(this);
    tap(m_youtubeupload->closeButton(), &ShareMainView::closeYouTubeUpload);

    m_youTubeUploadProgress = std::make_shared<YouTubeUploadProgress>(layout);
    tap(m_youTubeUploadProgress->buttonStopUploading(), &ShareMainView::stopUploadClicked);

    m_uploadYouTubeFinished = std::make_shared<YouTubeUploadFinished>(layout);
    tap(m_uploadYouTubeFinished->buttonPostToFacebook(), &ShareMainView::shareToFacebook);
    // Both finished views send their mail button to showSendMail, which picks the video-site or
    // social link by the share type.
    tap(m_uploadYouTubeFinished->buttonSendViaEmail(), &ShareMainView::showSendMail);
    tap(m_uploadYouTubeFinished->buttonClose(), &ShareMainView::closeUploadYouTubeFinished);

    m_facebookBeforeUploadView = std::make_shared<FacebookBeforeUploadView>(layout);
    m_facebookBeforeUploadView->setDelegate(this);
    tap(m_facebookBeforeUploadView->closeButton(), &ShareMainView::closeFacebookUploadView);

    m_facebookBackground = std::make_shared<FacebookUpload>(layout);
    tap(m_facebookBackground->facebookCancelUploadButton(), &ShareMainView::cancelFacebookUpload);

    m_facebookUploadFinished = std::make_shared<FacebookUploadFinished>(layout);
    tap(m_facebookUploadFinished->buttonSendViaEmail(), &ShareMainView::showSendMail);
    tap(m_facebookUploadFinished->buttonClose(), &ShareMainView::closeFacebookUploadFinish);
}

void ShareMainView::showSubview(const std::shared_ptr<platform::View>& subview)
{
    // Does nothing when the subview is null or the screen's view is not loaded yet.
    if (!subview || !view())
        return;
    // A clear background lets the screen's own background show around the subview.
    subview->setBackgroundColor(platform::Color::clear());
    view()->addSubview(subview);
}

void ShareMainView::removeSubview(const std::shared_ptr<platform::View>& subview)
{
    // Only takes the view out of its parent; the screen's shared_ptr field keeps it, so a flow can
    // show the same view again.
    if (subview)
        subview->removeFromSuperview();
}

// Type 1 after the conversion, and again after an upload error or cancel.
void ShareMainView::showYouTubeUpload()
{
    // Requires makeShareViews to have run; a null form would be dereferenced here.
    YouTubeUpload& form = *m_youtubeupload;
    form.labelUsername()->setText(platform::localized("Username:"));
    form.labelPassword()->setText(platform::localized("Password:"));
    form.labelTitle()->setText(platform::localized("Title:"));
    form.labelDescription()->setText(platform::localized("Description:"));
    form.usernameView()->setPlaceholder(platform::localized("YouTube username"));
    form.passwordView()->setPlaceholder(platform::localized("YouTube password"));
    form.shareButton()->setTitle(platform::localized("Upload to YouTube"));
    form.closeButton()->setTitle(platform::localized("Close"));
    showSubview(m_youtubeupload);
    // setParams runs once the form is in the view, and the default title is written after it. The
    // username check below therefore sees what setParams left in the field.
    form.setParams(view());
    form.titleView()->setText(kDefaultVideoTitle);
    // No stored login, but an earlier attempt of this screen: its fields come back.
    if (form.usernameView()->text().empty() && m_ytUsername) {
        form.usernameView()->setText(*m_ytUsername);
        // A missing earlier field becomes empty text rather than keeping the old one. For example,
        // a stored username "a" with no password clears the password field.
        form.passwordView()->setText(m_ytPassword.value_or(""));
        form.titleView()->setText(m_ytTitle.value_or(""));
        form.descriptionView()->setText(m_ytDescription.value_or(""));
    }
}

void ShareMainView::closeYouTubeUpload()
{
    // The keyboard is closed before the form leaves the view.
    m_youtubeupload->closeKeyboardVideo();
    removeSubview(m_youtubeupload);
    closeShareMainViewWithActionSheetBackOn();
}

// Removes only the progress view; the screen stays and the share sheet is not asked for.
void ShareMainView::closeUploadToYouTubeOnErrorView() { removeSubview(m_youTubeUploadProgress); }
