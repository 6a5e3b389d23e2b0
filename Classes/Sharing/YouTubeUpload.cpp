/*
 * Builds the video site's upload form from the share screen's layout and checks it before an
 * upload starts. The constructor creates each label, field and button by its layout name and loads
 * the stored login. setParams copies that login into the fields each time the form is shown, and
 * shareVideo checks the fields, writes what was typed back into the credentials and hands over to
 * the delegate. m_credentials is never null after the constructor or setCredentials, and the
 * filling and saving steps rely on that.
 */
#include "Classes/Sharing/YouTubeUpload.h"

#include "Classes/Sharing/UserCredentials.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

namespace {

// Strips only spaces and tabs from both ends, so "  ab \t" gives "ab"; text made only of them
// gives an empty string.
std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    // The length counts from the first kept character to the last one, inclusive: for "  ab "
    // start is 2 and the last is 3, so 2 characters.
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

} // namespace

YouTubeUpload::YouTubeUpload(const SceneLayout& layout)
    : ShareFormView(layout, "youtubeupload", kTitleSlide, kDescriptionSlide)
{
    // Behind the fields: a tap beside them closes the keyboard.
    setHideKeyboardButton(addButton(layout, "hideKeyboardButton"));
    m_labelUsername = addLabel(layout, "labelUsername");
    setUsernameView(addTextField(layout, "usernameView"));
    m_labelPassword = addLabel(layout, "labelPassword");
    setPasswordView(addTextField(layout, "passwordView"));
    m_labelTitle = addLabel(layout, "labelTitle");
    setTitleView(addTextField(layout, "titleView"));
    setLabelDescription(addLabel(layout, "labelDescription"));
    setDescriptionView(addTextView(layout, "descriptionView"));
    m_labelProgress = addLabel(layout, "labelProgress");
    setShareButton(addButton(layout, "shareButton"));
    setCloseButton(addButton(layout, "closeButton"));

    // With nothing stored an empty login is used, so later calls can dereference m_credentials
    // without a check.
    m_credentials = UserCredentials::loadStoredLogin();
    if (!m_credentials)
        m_credentials = std::make_shared<UserCredentials>();
}

void YouTubeUpload::setCredentials(std::shared_ptr<UserCredentials> credentials)
{
    // A null argument is replaced by an empty login, keeping m_credentials non-null.
    m_credentials = credentials ? std::move(credentials) : std::make_shared<UserCredentials>();
}

void YouTubeUpload::setUsernameView(std::shared_ptr<platform::TextField> view)
{
    setElement(m_usernameView, std::move(view));
    if (m_usernameView)
        wireKeyboard(*m_usernameView);
}

void YouTubeUpload::setPasswordView(std::shared_ptr<platform::TextField> view)
{
    setElement(m_passwordView, std::move(view));
    if (m_passwordView) {
        // A password never shows.
        m_passwordView->setSecureTextEntry(true);
        wireKeyboard(*m_passwordView);
    }
}

// The username, password and progress fields must already be set, because they are dereferenced
// without a check.
void YouTubeUpload::setParams(const std::shared_ptr<platform::View>& parentView)
{
    shareButton()->setHidden(false);
    closeButton()->setHidden(false);
    m_usernameView->setText(m_credentials->username());
    m_passwordView->setText(m_credentials->password());
    m_labelProgress->setText("");
    setParentView(parentView);
    descriptionView()->setDelegate(this);
}

void YouTubeUpload::shareVideo()
{
    closeKeyboardVideo();
    // Checked in this order, and only the first blank field is reported.
    const std::pair<std::shared_ptr<platform::TextField>, const char*> required[] = {
        {m_usernameView, "You have to enter your YouTube username"},
        {m_passwordView, "You have to enter your YouTube password"},
        {titleView(), "Enter video title"},
    };
    for (const auto& [field, warning] : required) {
        // A field holding only spaces or tabs counts as blank, but the login is later stored
        // untrimmed, exactly as typed.
        if (trimmed(field->text()).empty()) {
            auto alert = std::make_shared<platform::AlertView>(platform::localized("Warning"),
                platform::localized(warning), nullptr, platform::localized("OK"), std::vector<std::string>{});
            alert->show();
            if (m_delegate)
                m_delegate->closeUploadToYouTubeOnErrorView();
            return;
        }
    }
    m_credentials->setUsername(m_usernameView->text());
    m_credentials->setPassword(m_passwordView->text());
    // A failed save is only logged; the upload still goes ahead.
    if (!m_credentials->storeLogin())
        platform::log("YouTubeUpload: the login could not be kept for next time\n");
    if (m_delegate)
        m_delegate->showYouTubeUploadProgress();
}

void YouTubeUpload::closeKeyboardVideo()
{
    // Ends editing on both login fields before the base class closes the keyboard for the rest of
    // the form.
    for (platform::TextField* field : {m_usernameView.get(), m_passwordView.get()})
        if (field)
            ShareFormView::closeKeyboardVideo(*field);
    ShareFormView::closeKeyboardVideo();
}
