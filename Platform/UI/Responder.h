#pragma once

#include "Platform/UI/Touch.h"

namespace platform {

class TouchEvent;

// An object in the responder chain. Touch messages it does not handle go on to its next responder,
// so a view that ignores touches leaves them to its owner and its superview.
class Responder {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, const TouchEvent& event);
    virtual void touchesMoved(const TouchSet& touches, const TouchEvent& event);
    virtual void touchesEnded(const TouchSet& touches, const TouchEvent& event);
    virtual void touchesCancelled(const TouchSet& touches, const TouchEvent& event);
};

} // namespace platform
