#pragma once

#include "Platform/UI/Touch.h"

namespace platform {

// The event a touch delivery belongs to: every contact down at that moment.
class TouchEvent {
public:
    TouchEvent(TouchSet allTouches, double timestamp)
        : m_all(std::move(allTouches))
        , m_timestamp(timestamp)
    {
    }

    const TouchSet& allTouches() const { return m_all; }
    double timestamp() const { return m_timestamp; }
    // The contacts that began in `view`.
    TouchSet touchesForView(const View* view) const;

private:
    TouchSet m_all;
    double m_timestamp;
};

} // namespace platform
