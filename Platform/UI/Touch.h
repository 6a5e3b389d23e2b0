#pragma once

#include "Platform/UI/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger contact, from touch-down to lift or cancel. Each contact is a new object, so the object's
// identity tells fingers apart even when the input system reuses its finger numbers.
class Touch {
public:
    Touch(std::shared_ptr<View> view, Point windowLocation, double timestamp);

    TouchPhase phase() const { return m_phase; }
    // The view hit at touch-down (null when it has gone or nothing was hit).
    std::shared_ptr<View> view() const { return m_view.lock(); }
    // The location in `view`'s coordinates; in window (screen) points for null.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    // Where the finger came down.
    Point startLocationInView(const View* view) const;
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return 1; }
    // A number that names the contact in logs.
    uint64_t serial() const { return m_serial; }

    // Called by the touch input as the contact changes.
    void update(TouchPhase phase, Point windowLocation, double timestamp);
    // A scroll view that takes the touch over as a drag becomes its view.
    void setView(const std::shared_ptr<View>& view) { m_view = view; }

private:
    std::weak_ptr<View> m_view;
    Point m_location;
    Point m_previous;
    Point m_start;
    double m_timestamp;
    TouchPhase m_phase = TouchPhase::Began;
    uint64_t m_serial;
};

// The touches of one delivery, in the order the contacts began.
using TouchSet = std::vector<std::shared_ptr<Touch>>;

} // namespace platform
