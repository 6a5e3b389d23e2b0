#pragma once

#include "Classes/Sharing/ShareFormView.h"

#include <memory>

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
    void shareVideo() override;

    FacebookBeforeUploadViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(FacebookBeforeUploadViewDelegate* delegate) { m_delegate = delegate; }

private:
    FacebookBeforeUploadViewDelegate* m_delegate = nullptr;
};
