#pragma once

#include "Classes/Sharing/ShareFormView.h"

#include <memory>

namespace platform {
class Button;
class Label;
}

// What the social comment form asks of the share screen.
class FacebookBeforeUploadViewDelegate {
public:
    virtual ~FacebookBeforeUploadViewDelegate() = default;
    // The share button: the upload may start with the form's comment.
    virtual void uploadVideoToFacebook() { }
};

// The social site's form: a title line and the comment, with the share and close buttons. The share
// screen wires the close button and sets the texts when it shows the form.
class FacebookBeforeUploadView : public ShareFormView {
public:
    // On phones the screen slides up this far while the title or the comment is edited.
    static constexpr double kTitleSlide = 30;
    static constexpr double kDescriptionSlide = 170;

    // Laid out from the share screen's layout ("facebookBeforeUploadView").
    explicit FacebookBeforeUploadView(const SceneLayout& layout);

    // Remembers the view that slides.
    void setParams(const std::shared_ptr<platform::View>& parentView);
    // The share button: the keyboard closes and the delegate takes over.
    void shareVideo();
    void closeKeyboardVideo() override;
    using ShareFormView::closeKeyboardVideo;

    FacebookBeforeUploadViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(FacebookBeforeUploadViewDelegate* delegate) { m_delegate = delegate; }

    const std::shared_ptr<platform::TextField>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<platform::TextField> view);
    const std::shared_ptr<platform::TextView>& descriptionView() const { return m_descriptionView; }
    void setDescriptionView(std::shared_ptr<platform::TextView> view);
    const std::shared_ptr<platform::Label>& labelDescription() const { return m_labelDescription; }
    void setLabelDescription(std::shared_ptr<platform::Label> label) { setElement(m_labelDescription, std::move(label)); }
    const std::shared_ptr<platform::Button>& shareButton() const { return m_shareButton; }
    void setShareButton(std::shared_ptr<platform::Button> button);
    const std::shared_ptr<platform::Button>& closeButton() const { return m_closeButton; }
    void setCloseButton(std::shared_ptr<platform::Button> button) { setElement(m_closeButton, std::move(button)); }
    const std::shared_ptr<platform::Button>& hideKeyboardButton() const { return m_hideKeyboardButton; }
    void setHideKeyboardButton(std::shared_ptr<platform::Button> button);

protected:
    double slideOffsetFor(const platform::View& field) const override;

private:
    FacebookBeforeUploadViewDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::Button> m_hideKeyboardButton;
    std::shared_ptr<platform::TextField> m_titleView;
    std::shared_ptr<platform::Label> m_labelDescription;
    std::shared_ptr<platform::TextView> m_descriptionView;
    std::shared_ptr<platform::Button> m_shareButton;
    std::shared_ptr<platform::Button> m_closeButton;
};
