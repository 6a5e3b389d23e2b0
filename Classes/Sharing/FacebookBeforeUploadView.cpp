/*
 * Lays out the social site's form from named layout zones and passes each element to
 * ShareFormView's setters, which wire the keyboard handling and the share button. The title
 * caption is added to the form but not stored.
 */
#include "Classes/Sharing/FacebookBeforeUploadView.h"

#include "Platform/Foundation/Localized.h"
#include "Platform/UI/Label.h"

FacebookBeforeUploadView::FacebookBeforeUploadView(const SceneLayout& layout)
    : ShareFormView(layout, "facebookBeforeUploadView", kTitleSlide, kDescriptionSlide)
{
    // Behind the fields: a tap beside them closes the keyboard.
    setHideKeyboardButton(addButton(layout, "hideKeyboardButton"));
    // The title field's caption, as on the video form.
    addLabel(layout, "labelTitle")->setText(platform::localized("Title:"));
    setTitleView(addTextField(layout, "titleView"));
    setLabelDescription(addLabel(layout, "labelDescription"));
    setDescriptionView(addTextView(layout, "descriptionView"));
    setShareButton(addButton(layout, "shareButton"));
    setCloseButton(addButton(layout, "closeButton"));
}

// Without a parent view, editing never slides anything. The description's delegate is set to this
// form again, as setDescriptionView already does.
void FacebookBeforeUploadView::setParams(const std::shared_ptr<platform::View>& parentView)
{
    setParentView(parentView);
    descriptionView()->setDelegate(this);
}

void FacebookBeforeUploadView::shareVideo()
{
    // Closing the keyboard first ends the editing, which slides a raised screen back down. Without
    // a delegate, the tap only does this.
    closeKeyboardVideo();
    if (m_delegate)
        m_delegate->uploadVideoToFacebook();
}
