#include "Classes/Sharing/FacebookBeforeUploadView.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

FacebookBeforeUploadView::FacebookBeforeUploadView(const SceneLayout& layout)
    : ShareFormView(layout, "facebookBeforeUploadView")
{
    // Behind the fields: a tap beside them closes the keyboard.
    setHideKeyboardButton(addButton(layout, "hideKeyboardButton"));
    setTitleView(addTextField(layout, "titleView"));
    m_labelDescription = addLabel(layout, "labelDescription");
    setDescriptionView(addTextView(layout, "descriptionView"));
    setShareButton(addButton(layout, "shareButton"));
    m_closeButton = addButton(layout, "closeButton");
}

void FacebookBeforeUploadView::setTitleView(std::shared_ptr<platform::TextField> view)
{
    setElement(m_titleView, std::move(view));
    if (m_titleView)
        wireKeyboard(*m_titleView);
}

void FacebookBeforeUploadView::setDescriptionView(std::shared_ptr<platform::TextView> view)
{
    setElement(m_descriptionView, std::move(view));
    if (m_descriptionView)
        m_descriptionView->setDelegate(this);
}

void FacebookBeforeUploadView::setShareButton(std::shared_ptr<platform::Button> button)
{
    setElement(m_shareButton, std::move(button));
    if (m_shareButton)
        m_shareButton->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { shareVideo(); });
}

void FacebookBeforeUploadView::setHideKeyboardButton(std::shared_ptr<platform::Button> button)
{
    setElement(m_hideKeyboardButton, std::move(button));
    if (m_hideKeyboardButton)
        wireKeyboardHiding(*m_hideKeyboardButton);
}

void FacebookBeforeUploadView::setParams(const std::shared_ptr<platform::View>& parentView)
{
    setParentView(parentView);
    m_descriptionView->setDelegate(this);
}

void FacebookBeforeUploadView::shareVideo()
{
    closeKeyboardVideo();
    if (m_delegate)
        m_delegate->uploadVideoToFacebook();
}

void FacebookBeforeUploadView::closeKeyboardVideo()
{
    if (m_descriptionView)
        ShareFormView::closeKeyboardVideo(*m_descriptionView);
    if (m_titleView)
        ShareFormView::closeKeyboardVideo(*m_titleView);
}

double FacebookBeforeUploadView::slideOffsetFor(const platform::View& field) const
{
    if (&field == m_descriptionView.get())
        return kDescriptionSlide;
    if (&field == m_titleView.get())
        return kTitleSlide;
    return 0;
}
