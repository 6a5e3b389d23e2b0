#include "Platform/UI/Touch.h"

#include "Platform/UI/View.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<uint64_t> g_nextSerial{1};
}

Touch::Touch(std::shared_ptr<View> view, Point windowLocation, double timestamp)
    : m_view(view)
    , m_location(windowLocation)
    , m_previous(windowLocation)
    , m_start(windowLocation)
    , m_timestamp(timestamp)
    , m_serial(g_nextSerial++)
{
}

Point Touch::locationInView(const View* view) const
{
    return view ? view->convertPointFromWindow(m_location) : m_location;
}

Point Touch::previousLocationInView(const View* view) const
{
    return view ? view->convertPointFromWindow(m_previous) : m_previous;
}

Point Touch::startLocationInView(const View* view) const
{
    return view ? view->convertPointFromWindow(m_start) : m_start;
}

void Touch::update(TouchPhase phase, Point windowLocation, double timestamp)
{
    m_previous = m_location;
    m_location = windowLocation;
    m_phase = phase;
    m_timestamp = timestamp;
}

} // namespace platform
