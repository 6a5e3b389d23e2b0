/*
 * Holds the behavior the share forms have in common. The setters install each element and wire it,
 * and the text delegates route the start and end of editing into a slide of the parent view on
 * phones. The parent is held weakly, so nothing slides until setParentView has been called.
 * m_targetY and parentOriginY let a new slide start from where a running one is headed.
 */
#include "Classes/Sharing/ShareFormView.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/KeyInput.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewAnimation.h"

ShareFormView::ShareFormView(const SceneLayout& layout, std::string name, double titleSlide, double descriptionSlide)
    : SharePanelView(layout, std::move(name))
    , m_titleSlide(titleSlide)
    , m_descriptionSlide(descriptionSlide)
{
}

void ShareFormView::setTitleView(std::shared_ptr<platform::TextField> view)
{
    setElement(m_titleView, std::move(view));
    if (m_titleView)
        wireKeyboard(*m_titleView);
}

void ShareFormView::setDescriptionView(std::shared_ptr<platform::TextView> view)
{
    setElement(m_descriptionView, std::move(view));
    if (m_descriptionView)
        m_descriptionView->setDelegate(this);
}

void ShareFormView::setShareButton(std::shared_ptr<platform::Button> button)
{
    setElement(m_shareButton, std::move(button));
    if (m_shareButton)
        m_shareButton->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { shareVideo(); });
}

void ShareFormView::setHideKeyboardButton(std::shared_ptr<platform::Button> button)
{
    setElement(m_hideKeyboardButton, std::move(button));
    if (m_hideKeyboardButton)
        wireKeyboardHiding(*m_hideKeyboardButton);
}

void ShareFormView::closeKeyboardVideo()
{
    if (m_descriptionView)
        closeKeyboardVideo(*m_descriptionView);
    if (m_titleView)
        closeKeyboardVideo(*m_titleView);
}

// Matching is by address. Any field other than the two stored ones gets 0 and never slides.
double ShareFormView::slideOffsetFor(const platform::View& field) const
{
    if (&field == m_descriptionView.get())
        return m_descriptionSlide;
    if (&field == m_titleView.get())
        return m_titleSlide;
    return 0;
}

void ShareFormView::setViewMovedUp(bool movedUp, double offset)
{
    if (isTablet())
        return;
    std::shared_ptr<platform::View> parent = m_parent.lock();
    // If the parent has expired, nothing happens.
    if (!parent)
        return;
    platform::Rect frame = parent->frame();
    // From where the parent is now: a running slide is taken over, not finished first.
    platform::ViewAnimation::Options options;
    if (movedUp) {
        // For example, a parent at 0 with a description offset of 170 is sent to -170.
        frame.origin.y = parentOriginY(*parent) - offset;
        options.delay = kMoveUpDelay;
        options.duration = kMoveUpDuration;
    } else {
        // The parent always returns to 0, not to wherever it was before the slide.
        frame.origin.y = 0;
        options.duration = kMoveDownDuration;
    }
    // This is stored before the animation starts, so that parentOriginY reports the destination
    // while the slide runs.
    m_targetY = frame.origin.y;
    platform::ViewAnimation::animate(options, [&] { parent->setFrame(frame); });
}

double ShareFormView::parentOriginY(const platform::View& parent) const
{
    // The target is used only while an animation runs. Once the parent has settled, its actual
    // frame is read.
    if (m_targetY && platform::ViewAnimation::isAnimating(parent))
        return *m_targetY;
    return parent.frame().origin.y;
}

void ShareFormView::closeKeyboardVideo(platform::View& sender) { platform::KeyInput::resignFirstResponder(sender); }

void ShareFormView::beginEditing(const platform::View& field)
{
    double offset = slideOffsetFor(field);
    std::shared_ptr<platform::View> parent = m_parent.lock();
    // A parent already up stays where it is.
    if (offset > 0 && parent && parentOriginY(*parent) >= 0)
        setViewMovedUp(true, offset);
}

void ShareFormView::endEditing(const platform::View& field)
{
    // Ending the edit of either field sends the parent back to 0.
    if (slideOffsetFor(field) > 0)
        setViewMovedUp(false, 0);
}

void ShareFormView::textFieldDidBeginEditing(platform::TextField& field) { beginEditing(field); }
void ShareFormView::textFieldDidEndEditing(platform::TextField& field) { endEditing(field); }
void ShareFormView::textViewDidBeginEditing(platform::TextView& view) { beginEditing(view); }
void ShareFormView::textViewDidEndEditing(platform::TextView& view) { endEditing(view); }

void ShareFormView::wireKeyboard(platform::TextField& field)
{
    field.setDelegate(this);
    // The lambda holds a raw pointer, so it does not keep the field alive.
    platform::TextField* raw = &field;
    field.addTarget(this, platform::ControlEvent::EditingDidEndOnExit, [raw] { closeKeyboardVideo(*raw); });
}

void ShareFormView::wireKeyboardHiding(platform::Control& button)
{
    // This calls the virtual overload, so a subclass's version of closeKeyboardVideo decides which
    // fields resign.
    button.addTarget(this, platform::ControlEvent::TouchUpInside, [this] { closeKeyboardVideo(); });
}
