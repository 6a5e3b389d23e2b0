#pragma once

#include "Platform/UI/Geometry.h"
#include "Platform/UI/Touch.h"

#include <cstdint>
#include <map>
#include <memory>

namespace platform {

class View;
class Window;

// Turns contacts (the mouse, SDL fingers, scripted fingers) into touches and delivers them: a new
// contact is hit-tested once and its touch goes to that view and on up the responder chain for its
// whole life. Each contact gets a fresh touch, so a reused finger number is a new identity. A view
// without multiple touch takes only its first finger; an exclusive-touch view's finger shuts out
// other views' new fingers while it is down, and vice versa. A scroll view may take a moving touch
// over from a view inside it (see ScrollView::claimsTouch); that view then hears it cancelled.
class TouchInput {
public:
    explicit TouchInput(Window& window)
        : m_window(window)
    {
    }

    // Positions in window (screen) points. `key` names the contact for its source.
    void contactDown(uint64_t key, Point location);
    void contactMoved(uint64_t key, Point location);
    void contactUp(uint64_t key, Point location);
    void contactCancelled(uint64_t key);
    // Cancels every contact (the window lost its input).
    void cancelAll();

    size_t activeCount() const { return m_active.size(); }
    std::shared_ptr<Touch> touchForKey(uint64_t key) const;

private:
    struct Contact {
        std::shared_ptr<Touch> touch;
        bool ignored = false;
    };
    void deliver(TouchPhase phase, const std::shared_ptr<Touch>& touch);
    bool refuses(const std::shared_ptr<View>& hit) const;
    bool handOverToScrollView(const std::shared_ptr<Touch>& touch);

    Window& m_window;
    std::map<uint64_t, Contact> m_active;
};

} // namespace platform
