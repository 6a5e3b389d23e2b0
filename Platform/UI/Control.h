#pragma once

#include "Platform/UI/View.h"

#include <functional>
#include <vector>

namespace platform {

// A control's state bits; Normal is none of them.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1,
    ControlStateDisabled = 2,
    ControlStateSelected = 4,
};

// ValueChanged: a segmented control's selection; EditingDidEndOnExit: the return key in a text field.
enum class ControlEvent {
    TouchDown,
    TouchDragInside,
    TouchDragOutside,
    TouchUpInside,
    TouchUpOutside,
    TouchCancel,
    ValueChanged,
    EditingDidEndOnExit,
};

// A view that turns the touches it receives into target/action events. It follows the first finger
// that lands on it; the finger stays "inside" while it is within the control's bounds. Touches it
// handles go no further up the responder chain. A disabled control takes no touches.
class Control : public View {
public:
    using Action = std::function<void()>;

    using View::View;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    unsigned state() const;

    // Actions are keyed by a target, which removes them before it goes away.
    void addTarget(const void* target, ControlEvent event, Action action);
    void removeTarget(const void* target);
    // Runs every action registered for `event`, in the order added.
    void sendActionsForControlEvent(ControlEvent event);

    View* hitTest(Point point) override;
    void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
    void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
    void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

private:
    struct Target {
        const void* target;
        ControlEvent event;
        Action action;
    };
    std::shared_ptr<Touch> trackedIn(const TouchSet& touches) const;

    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selected = false;
    std::vector<Target> m_targets;
    std::weak_ptr<Touch> m_tracking;
};

} // namespace platform
