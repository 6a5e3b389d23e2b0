#pragma once

// The share screen's upload progress views and finished views. They only hold their elements; the share
// screen sets their texts when it shows them and wires their buttons to its own steps.
#include "Classes/Sharing/SharePanelView.h"

#include <memory>

namespace platform {
class Button;
class Label;
class ProgressView;
}

// The video-site upload under way: a label, the bar and the cancel button.
class YouTubeUploadProgress : public SharePanelView {
public:
    explicit YouTubeUploadProgress(const SceneLayout& layout);

    const std::shared_ptr<platform::ProgressView>& progressView() const { return m_progressView; }
    void setProgressView(std::shared_ptr<platform::ProgressView> view) { setElement(m_progressView, std::move(view)); }
    const std::shared_ptr<platform::Label>& labelUpload() const { return m_labelUpload; }
    void setLabelUpload(std::shared_ptr<platform::Label> label) { setElement(m_labelUpload, std::move(label)); }
    const std::shared_ptr<platform::Button>& buttonStopUploading() const { return m_buttonStopUploading; }
    void setButtonStopUploading(std::shared_ptr<platform::Button> button)
    {
        setElement(m_buttonStopUploading, std::move(button));
    }

private:
    std::shared_ptr<platform::Label> m_labelUpload;
    std::shared_ptr<platform::ProgressView> m_progressView;
    std::shared_ptr<platform::Button> m_buttonStopUploading;
};

// The social upload under way: a label, the bar and the cancel button.
class FacebookUpload : public SharePanelView {
public:
    explicit FacebookUpload(const SceneLayout& layout);

    const std::shared_ptr<platform::ProgressView>& progressViewFacebookUpload() const { return m_progressView; }
    void setProgressViewFacebookUpload(std::shared_ptr<platform::ProgressView> view)
    {
        setElement(m_progressView, std::move(view));
    }
    const std::shared_ptr<platform::Label>& facebookProgressLabel() const { return m_label; }
    void setFacebookProgressLabel(std::shared_ptr<platform::Label> label) { setElement(m_label, std::move(label)); }
    const std::shared_ptr<platform::Button>& facebookCancelUploadButton() const { return m_cancelButton; }
    void setFacebookCancelUploadButton(std::shared_ptr<platform::Button> button)
    {
        setElement(m_cancelButton, std::move(button));
    }

private:
    std::shared_ptr<platform::Label> m_label;
    std::shared_ptr<platform::ProgressView> m_progressView;
    std::shared_ptr<platform::Button> m_cancelButton;
};

// The video is on the video site: post its link to the social feed, mail it, or close.
class YouTubeUploadFinished : public SharePanelView {
public:
    explicit YouTubeUploadFinished(const SceneLayout& layout);

    const std::shared_ptr<platform::Label>& labelUploadFinished() const { return m_label; }
    void setLabelUploadFinished(std::shared_ptr<platform::Label> label) { setElement(m_label, std::move(label)); }
    const std::shared_ptr<platform::Button>& buttonPostToFacebook() const { return m_buttonPostToFacebook; }
    void setButtonPostToFacebook(std::shared_ptr<platform::Button> button)
    {
        setElement(m_buttonPostToFacebook, std::move(button));
    }
    const std::shared_ptr<platform::Button>& buttonSendViaEmail() const { return m_buttonSendViaEmail; }
    void setButtonSendViaEmail(std::shared_ptr<platform::Button> button)
    {
        setElement(m_buttonSendViaEmail, std::move(button));
    }
    const std::shared_ptr<platform::Button>& buttonClose() const { return m_buttonClose; }
    void setButtonClose(std::shared_ptr<platform::Button> button) { setElement(m_buttonClose, std::move(button)); }

private:
    std::shared_ptr<platform::Label> m_label;
    std::shared_ptr<platform::Button> m_buttonPostToFacebook;
    std::shared_ptr<platform::Button> m_buttonSendViaEmail;
    std::shared_ptr<platform::Button> m_buttonClose;
};

// The video is on the social site: mail its link, or close.
class FacebookUploadFinished : public SharePanelView {
public:
    explicit FacebookUploadFinished(const SceneLayout& layout);

    const std::shared_ptr<platform::Label>& labelTitle() const { return m_labelTitle; }
    void setLabelTitle(std::shared_ptr<platform::Label> label) { setElement(m_labelTitle, std::move(label)); }
    const std::shared_ptr<platform::Button>& buttonSendViaEmail() const { return m_buttonSendViaEmail; }
    void setButtonSendViaEmail(std::shared_ptr<platform::Button> button)
    {
        setElement(m_buttonSendViaEmail, std::move(button));
    }
    const std::shared_ptr<platform::Button>& buttonClose() const { return m_buttonClose; }
    void setButtonClose(std::shared_ptr<platform::Button> button) { setElement(m_buttonClose, std::move(button)); }

private:
    std::shared_ptr<platform::Label> m_labelTitle;
    std::shared_ptr<platform::Button> m_buttonSendViaEmail;
    std::shared_ptr<platform::Button> m_buttonClose;
};
