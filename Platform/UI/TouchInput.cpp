#include "Platform/UI/TouchInput.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace platform {

std::shared_ptr<Touch> TouchInput::touchForKey(uint64_t key) const
{
    auto it = m_active.find(key);
    return it == m_active.end() || it->second.ignored ? nullptr : it->second.touch;
}

bool TouchInput::refuses(const std::shared_ptr<View>& hit) const
{
    for (const auto& [key, contact] : m_active) {
        if (contact.ignored)
            continue;
        auto other = contact.touch->view();
        if (!other)
            continue;
        if (other == hit && !hit->isMultipleTouchEnabled())
            return true;
        if (other != hit && (other->isExclusiveTouch() || hit->isExclusiveTouch()))
            return true;
    }
    return false;
}

void TouchInput::contactDown(uint64_t key, Point location)
{
    // A contact that never reported its end is over now.
    if (m_active.count(key))
        contactCancelled(key);
    std::shared_ptr<View> hit;
    if (View* v = m_window.hitTest(m_window.convertPointFromWindow(location)))
        hit = v->weak_from_this().lock();
    Contact contact;
    contact.touch = std::make_shared<Touch>(hit, location, Clock::monotonic());
    contact.ignored = !hit || refuses(hit);
    m_active[key] = contact;
    if (!contact.ignored)
        deliver(TouchPhase::Began, contact.touch);
}

void TouchInput::contactMoved(uint64_t key, Point location)
{
    auto it = m_active.find(key);
    if (it == m_active.end())
        return;
    Contact contact = it->second;
    if (contact.touch->locationInView(nullptr) == location)
        return;
    contact.touch->update(TouchPhase::Moved, location, Clock::monotonic());
    if (contact.ignored)
        return;
    if (!handOverToScrollView(contact.touch))
        deliver(TouchPhase::Moved, contact.touch);
}

bool TouchInput::handOverToScrollView(const std::shared_ptr<Touch>& touch)
{
    std::shared_ptr<View> view = touch->view();
    if (!view)
        return false;
    for (View* v = view->superview(); v; v = v->superview()) {
        auto* scrollView = dynamic_cast<ScrollView*>(v);
        if (!scrollView || !scrollView->claimsTouch(*touch))
            continue;
        std::shared_ptr<View> taker = scrollView->weak_from_this().lock();
        if (!taker)
            return false;
        deliver(TouchPhase::Cancelled, touch);
        touch->setView(taker);
        scrollView->takeOverTouch(touch);
        return true;
    }
    return false;
}

void TouchInput::contactUp(uint64_t key, Point location)
{
    auto it = m_active.find(key);
    if (it == m_active.end())
        return;
    Contact contact = it->second;
    contact.touch->update(TouchPhase::Ended, location, Clock::monotonic());
    if (!contact.ignored)
        deliver(TouchPhase::Ended, contact.touch);
    m_active.erase(key);
}

void TouchInput::contactCancelled(uint64_t key)
{
    auto it = m_active.find(key);
    if (it == m_active.end())
        return;
    Contact contact = it->second;
    contact.touch->update(TouchPhase::Cancelled, contact.touch->locationInView(nullptr), Clock::monotonic());
    if (!contact.ignored)
        deliver(TouchPhase::Cancelled, contact.touch);
    m_active.erase(key);
}

void TouchInput::cancelAll()
{
    std::vector<uint64_t> keys;
    for (const auto& [key, contact] : m_active)
        keys.push_back(key);
    for (uint64_t key : keys)
        contactCancelled(key);
}

void TouchInput::deliver(TouchPhase phase, const std::shared_ptr<Touch>& touch)
{
    std::shared_ptr<View> view = touch->view();
    if (!view)
        return;
    TouchSet all;
    for (const auto& [key, contact] : m_active)
        if (!contact.ignored)
            all.push_back(contact.touch);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->serial() < b->serial(); });
    TouchEvent event(all, touch->timestamp());
    TouchSet set{touch};
    switch (phase) {
    case TouchPhase::Began:
        view->touchesBegan(set, event);
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        view->touchesMoved(set, event);
        break;
    case TouchPhase::Ended:
        view->touchesEnded(set, event);
        break;
    case TouchPhase::Cancelled:
        view->touchesCancelled(set, event);
        break;
    }
}

} // namespace platform
