#include "Classes/Sharing/ShareFormView.h"

#include "Platform/UI/Control.h"
#include "Platform/UI/KeyInput.h"
#include "Platform/UI/ViewAnimation.h"

void ShareFormView::setViewMovedUp(bool movedUp, double offset)
{
    if (isTablet())
        return;
    std::shared_ptr<platform::View> parent = m_parent.lock();
    if (!parent)
        return;
    platform::Rect frame = parent->frame();
    // From where the parent is now: a running slide is taken over, not finished first.
    platform::ViewAnimation::Options options;
    if (movedUp) {
        frame.origin.y = parentOriginY(*parent) - offset;
        options.delay = kMoveUpDelay;
        options.duration = kMoveUpDuration;
    } else {
        frame.origin.y = 0;
        options.duration = kMoveDownDuration;
    }
    m_targetY = frame.origin.y;
    platform::ViewAnimation::animate(options, [&] { parent->setFrame(frame); });
}

double ShareFormView::parentOriginY(const platform::View& parent) const
{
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
    platform::TextField* raw = &field;
    field.addTarget(this, platform::ControlEvent::EditingDidEndOnExit, [raw] { closeKeyboardVideo(*raw); });
}

void ShareFormView::wireKeyboardHiding(platform::Control& button)
{
    button.addTarget(this, platform::ControlEvent::TouchUpInside, [this] { closeKeyboardVideo(); });
}
