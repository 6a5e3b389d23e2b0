#pragma once

#include "Classes/Sharing/ShareFormView.h"

#include <memory>

namespace platform {
class Label;
}
class UserCredentials;

// What the upload form asks of the share screen.
class YouTubeUploadDelegate {
public:
    virtual ~YouTubeUploadDelegate() = default;
    // The form is complete and its login stored: the upload may start.
    virtual void showYouTubeUploadProgress() { }
    // A field was missing (the warning is up).
    virtual void closeUploadToYouTubeOnErrorView() { }
};

// The video site's upload form: user name, password (never shown), title and description, with the
// share and close buttons. It offers the stored login, checks that the user name, password and title
// are given, and keeps the login as typed before the upload starts. The share screen wires the close
// button and sets the texts when it shows the form.
class YouTubeUpload : public ShareFormView {
public:
    // On phones the screen slides up this far while the title or the description is edited.
    static constexpr double kTitleSlide = 50;
    static constexpr double kDescriptionSlide = 190;

    // Laid out from the share screen's layout ("youtubeupload"); the stored login is read now.
    explicit YouTubeUpload(const SceneLayout& layout);

    // Shows the buttons, fills the login fields from the stored login, empties the progress label and
    // remembers the view that slides.
    void setParams(const std::shared_ptr<platform::View>& parentView);
    // The share button: the fields are checked, the login is stored and the delegate takes over.
    void shareVideo() override;
    void closeKeyboardVideo() override;
    using ShareFormView::closeKeyboardVideo;

    YouTubeUploadDelegate* delegate() const { return m_delegate; }
    void setDelegate(YouTubeUploadDelegate* delegate) { m_delegate = delegate; }
    const std::shared_ptr<UserCredentials>& credentials() const { return m_credentials; }
    void setCredentials(std::shared_ptr<UserCredentials> credentials);

    const std::shared_ptr<platform::TextField>& usernameView() const { return m_usernameView; }
    void setUsernameView(std::shared_ptr<platform::TextField> view);
    const std::shared_ptr<platform::TextField>& passwordView() const { return m_passwordView; }
    void setPasswordView(std::shared_ptr<platform::TextField> view);
    const std::shared_ptr<platform::Label>& labelUsername() const { return m_labelUsername; }
    void setLabelUsername(std::shared_ptr<platform::Label> label) { setElement(m_labelUsername, std::move(label)); }
    const std::shared_ptr<platform::Label>& labelPassword() const { return m_labelPassword; }
    void setLabelPassword(std::shared_ptr<platform::Label> label) { setElement(m_labelPassword, std::move(label)); }
    const std::shared_ptr<platform::Label>& labelTitle() const { return m_labelTitle; }
    void setLabelTitle(std::shared_ptr<platform::Label> label) { setElement(m_labelTitle, std::move(label)); }
    const std::shared_ptr<platform::Label>& labelProgress() const { return m_labelProgress; }
    void setLabelProgress(std::shared_ptr<platform::Label> label) { setElement(m_labelProgress, std::move(label)); }

private:
    std::shared_ptr<UserCredentials> m_credentials;
    YouTubeUploadDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::Label> m_labelUsername;
    std::shared_ptr<platform::TextField> m_usernameView;
    std::shared_ptr<platform::Label> m_labelPassword;
    std::shared_ptr<platform::TextField> m_passwordView;
    std::shared_ptr<platform::Label> m_labelTitle;
    std::shared_ptr<platform::Label> m_labelProgress;
};
