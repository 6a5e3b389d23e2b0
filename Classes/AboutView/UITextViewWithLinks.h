#pragma once

#include "Platform/UI/TextView.h"

// The older about screen's text: it keeps no touch for itself, and a lifted finger goes on up the
// responder chain, so that a tap on the text closes the screen.
class UITextViewWithLinks : public platform::TextView {
public:
    using platform::TextView::TextView;

    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override { }
    void touchesMoved(const platform::TouchSet&, const platform::TouchEvent&) override { }
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchSet&, const platform::TouchEvent&) override { }
};
