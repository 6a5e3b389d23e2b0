#include "Platform/UI/Control.h"

namespace platform {

void Control::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        m_highlighted = false;
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void Control::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

unsigned Control::state() const
{
    unsigned s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

void Control::addTarget(const void* target, ControlEvent event, Action action)
{
    m_targets.push_back({target, event, std::move(action)});
}

void Control::removeTarget(const void* target)
{
    std::erase_if(m_targets, [target](const Target& t) { return t.target == target; });
}

void Control::sendActionsForControlEvent(ControlEvent event)
{
    // An action may remove targets or the control itself: work on a copy and stay alive meanwhile.
    std::shared_ptr<View> self = weak_from_this().lock();
    std::vector<Action> actions;
    for (const auto& t : m_targets)
        if (t.event == event)
            actions.push_back(t.action);
    for (auto& a : actions)
        a();
}

View* Control::hitTest(Point point) { return m_enabled ? View::hitTest(point) : nullptr; }

std::shared_ptr<Touch> Control::trackedIn(const TouchSet& touches) const
{
    auto tracked = m_tracking.lock();
    for (const auto& t : touches)
        if (t == tracked)
            return t;
    return nullptr;
}

void Control::touchesBegan(const TouchSet& touches, const TouchEvent&)
{
    if (!m_enabled || m_tracking.lock() || touches.empty())
        return;
    m_tracking = touches.front();
    setHighlighted(true);
    sendActionsForControlEvent(ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const TouchEvent&)
{
    auto touch = trackedIn(touches);
    if (!touch)
        return;
    bool inside = bounds().containsInclusive(touch->locationInView(this));
    setHighlighted(inside);
    sendActionsForControlEvent(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const TouchEvent&)
{
    auto touch = trackedIn(touches);
    if (!touch)
        return;
    m_tracking.reset();
    bool inside = bounds().containsInclusive(touch->locationInView(this));
    setHighlighted(false);
    if (m_enabled)
        sendActionsForControlEvent(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const TouchSet& touches, const TouchEvent&)
{
    if (!trackedIn(touches))
        return;
    m_tracking.reset();
    setHighlighted(false);
    sendActionsForControlEvent(ControlEvent::TouchCancel);
}

} // namespace platform
