/*
 * Passes only a lifted finger on, to the next responder if there is one; other touch phases stop
 * at the text view.
 */
#include "Classes/AboutView/UITextViewWithLinks.h"

void UITextViewWithLinks::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    if (platform::Responder* next = nextResponder())
        next->touchesEnded(touches, event);
}
