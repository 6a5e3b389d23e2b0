/*
 * Moves the content offset, which is the bounds origin clamped to [0, maximumContentOffset()],
 * from three sources: a tracked finger, the wheel and a per-frame glide after lift-off. A finger
 * is tracked from touchesBegan, or from takeOverTouch once claimsTouch sees a touch that began on
 * an inner view move kDragThreshold. dragTo keeps recent samples, and endDrag turns the oldest and
 * newest into a lift-off velocity. decelerate then reschedules itself on the main run loop under
 * kDecelerateCall until it stops, and stopDecelerating cancels it; the indicator's hiding is a
 * second delayed call, under kHideIndicatorCall.
 */
#include "Platform/UI/ScrollView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// One glide step per sixtieth of a second; a velocity in points per second times kFrame gives one
// step's move.
constexpr double kFrame = 1.0 / 60;
// The keys of the view's delayed calls.
const char* const kHideIndicatorCall = "hideIndicator";
const char* const kDecelerateCall = "decelerate";
// Velocity kept per frame while gliding: a short glide, about a third of a second's travel.
constexpr double kDecay = 0.95;
constexpr double kMinVelocity = 20; // points per second
constexpr double kVelocityWindow = 0.1; // seconds of finger movement that give the lift-off speed
// The indicator is a 3-point bar set 2 points in from the right edge and from both ends of its
// track, never shorter than 30 points unless the track itself is.
constexpr double kIndicatorWidth = 3;
constexpr double kIndicatorInset = 2;
constexpr double kIndicatorMinLength = 30;
} // namespace

ScrollView::ScrollView() { setUp(); }

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    setUp();
}

// The glide and hide calls capture this, so they are cancelled with the view.
ScrollView::~ScrollView() { RunLoop::main().cancelAll(this); }

// Shared by both constructors: clipping hides content outside the offset window, and the indicator
// starts hidden and lets touches pass through.
void ScrollView::setUp()
{
    setClipsToBounds(true);
    setOpaque(false);
    m_indicator = std::make_shared<View>();
    m_indicator->setBackgroundColor(Color::gray(0, 0.45f));
    m_indicator->layer().setCornerRadius(kIndicatorWidth / 2);
    m_indicator->setUserInteractionEnabled(false);
    m_indicator->setHidden(true);
    addSubview(m_indicator);
}

// Example: content 320x1000 in a 320x480 view gives {0, 520}; an axis whose content fits gives 0.
Point ScrollView::maximumContentOffset() const
{
    Size s = bounds().size;
    return {std::max(0.0, m_contentSize.width - s.width), std::max(0.0, m_contentSize.height - s.height)};
}

bool ScrollView::canScroll() const
{
    Point max = maximumContentOffset();
    return m_scrollEnabled && (max.x > 0 || max.y > 0);
}

void ScrollView::setContentSize(Size size)
{
    // Negative sizes become 0; re-setting the current offset then clamps it into the new, possibly
    // smaller, range.
    m_contentSize = {std::max(0.0, size.width), std::max(0.0, size.height)};
    setContentOffset(contentOffset());
    layoutIndicator();
}

void ScrollView::setContentOffset(Point offset)
{
    Point max = maximumContentOffset();
    // A NaN or infinite coordinate resets that axis to 0 rather than being clamped.
    offset.x = std::isfinite(offset.x) ? std::clamp(offset.x, 0.0, max.x) : 0;
    offset.y = std::isfinite(offset.y) ? std::clamp(offset.y, 0.0, max.y) : 0;
    // An unchanged offset returns before didScroll, so subclasses hear only real moves; TableView
    // lays out its rows there.
    if (offset == contentOffset())
        return;
    Rect frameBefore = frame();
    setBounds(Rect(offset, frameBefore.size));
    // Moving the bounds origin must leave the frame exactly where it was.
    if (frame() != frameBefore)
        View::setFrame(frameBefore);
    layoutIndicator();
    didScroll();
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    if (!enabled)
        stopDecelerating();
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows)
{
    m_showsIndicator = shows;
    if (!shows)
        m_indicator->setHidden(true);
}

// Only a size change re-clamps the offset, since the maximum offset depends on the bounds size,
// and only it calls sizeChanged; a pure move does neither.
void ScrollView::setFrame(const Rect& frame)
{
    bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (!resized)
        return;
    setContentOffset(contentOffset());
    layoutIndicator();
    sizeChanged();
}

bool ScrollView::isShowingScrollIndicator() const { return !m_indicator->isHidden(); }

void ScrollView::flashScrollIndicators() { showIndicator(kFlashDuration); }

// A negative hideAfter keeps the indicator shown with no timer; otherwise it hides after that many
// seconds. Any pending hide is cancelled first, so an older timer cannot cut a newer show short.
void ScrollView::showIndicator(double hideAfter)
{
    RunLoop::main().cancelPrevious(this, kHideIndicatorCall);
    if (!m_showsIndicator || maximumContentOffset().y <= 0) {
        m_indicator->setHidden(true);
        return;
    }
    m_indicator->setHidden(false);
    layoutIndicator();
    if (hideAfter >= 0)
        RunLoop::main().performAfter(this, kHideIndicatorCall, hideAfter, [this] { m_indicator->setHidden(true); });
}

void ScrollView::layoutIndicator()
{
    if (m_indicator->isHidden())
        return;
    Rect b = bounds();
    double maxY = maximumContentOffset().y;
    if (maxY <= 0) {
        m_indicator->setHidden(true);
        return;
    }
    double track = std::max(0.0, b.height() - 2 * kIndicatorInset);
    // Example: view 480 tall, content 1000: track 476, length 476*480/1000 = 228.48; at offset 260
    // of 520 the bar sits halfway down the spare 247.52, at y = 260 + 2 + 123.76, in content
    // coordinates since the bounds origin is the offset.
    double length = std::min(track, std::max(kIndicatorMinLength, track * b.height() / m_contentSize.height));
    double y = b.minY() + kIndicatorInset + (track - length) * std::clamp(b.minY() / maxY, 0.0, 1.0);
    m_indicator->setFrame(Rect(b.maxX() - kIndicatorInset - kIndicatorWidth, y, kIndicatorWidth, length));
    // Cells and other subviews added later would otherwise cover the bar.
    if (subviews().back() != m_indicator)
        bringSubviewToFront(m_indicator.get());
}

bool ScrollView::scrollWheel(double steps)
{
    // Horizontal overflow alone returns false, so the wheel goes to an outer view.
    if (!canScroll() || maximumContentOffset().y <= 0)
        return false;
    stopDecelerating();
    Point o = contentOffset();
    // Positive steps move toward the top: one notch at offset 100 gives 60.
    setContentOffset({o.x, o.y - steps * kWheelStep});
    showIndicator(kIndicatorLinger);
    return true;
}

// The weak pointer yields nothing once the touch is gone; otherwise it counts only when it is
// among `touches`.
std::shared_ptr<Touch> ScrollView::tracked(const TouchSet& touches) const
{
    auto t = m_tracking.lock();
    return t && std::find(touches.begin(), touches.end(), t) != touches.end() ? t : nullptr;
}

// Refuses while a finger is already tracked; distances use locationInView(nullptr), the same space
// m_touchStart is kept in.
bool ScrollView::claimsTouch(const Touch& touch) const
{
    if (!canScroll() || m_tracking.lock())
        return false;
    Point start = touch.startLocationInView(nullptr), now = touch.locationInView(nullptr);
    return std::hypot(now.x - start.x, now.y - start.y) >= kDragThreshold;
}

void ScrollView::takeOverTouch(const std::shared_ptr<Touch>& touch)
{
    stopDecelerating();
    m_tracking = touch;
    // Starting from where the touch began, the content jumps at once by the distance already
    // moved.
    m_touchStart = touch->startLocationInView(nullptr);
    m_offsetAtStart = contentOffset();
    m_dragging = true;
    m_tapAllowed = false;
    m_samples.clear();
    dragTo(*touch);
}

void ScrollView::touchesBegan(const TouchSet& touches, const TouchEvent&)
{
    if (m_tracking.lock() || touches.empty())
        return;
    const auto& touch = touches.front();
    // A touch that stops a glide only stops it.
    m_tapAllowed = !m_decelerating;
    stopDecelerating();
    m_tracking = touch;
    m_touchStart = touch->locationInView(nullptr);
    m_offsetAtStart = contentOffset();
    m_dragging = false;
    m_samples.clear();
}

void ScrollView::touchesMoved(const TouchSet& touches, const TouchEvent&)
{
    auto touch = tracked(touches);
    if (!touch)
        return;
    Point p = touch->locationInView(nullptr);
    // Past kDragThreshold the touch can no longer be a tap; it drags only if the view can scroll,
    // and is otherwise ignored until it lifts.
    if (!m_dragging && std::hypot(p.x - m_touchStart.x, p.y - m_touchStart.y) >= kDragThreshold) {
        m_tapAllowed = false;
        m_dragging = canScroll();
    }
    if (m_dragging)
        dragTo(*touch);
}

void ScrollView::dragTo(const Touch& touch)
{
    Point p = touch.locationInView(nullptr);
    // The content stays under the finger from where it came down.
    setContentOffset({m_offsetAtStart.x - (p.x - m_touchStart.x), m_offsetAtStart.y - (p.y - m_touchStart.y)});
    double now = Clock::monotonic();
    m_samples.push_back({now, p});
    // Samples older than kVelocityWindow are dropped, so endDrag's velocity spans at most the last
    // 0.1 seconds.
    std::erase_if(m_samples, [now](const Sample& s) { return now - s.time > kVelocityWindow; });
    // While dragging, the indicator stays up with no hide timer.
    showIndicator(-1);
}

void ScrollView::touchesEnded(const TouchSet& touches, const TouchEvent&)
{
    auto touch = tracked(touches);
    if (!touch)
        return;
    m_tracking.reset();
    if (m_dragging) {
        // The last dragTo adds the lift-off sample before the velocity is taken.
        dragTo(*touch);
        endDrag();
    } else if (m_tapAllowed) {
        didTap(touch->locationInView(this));
    }
}

// A cancelled drag gets no glide.
void ScrollView::touchesCancelled(const TouchSet& touches, const TouchEvent&)
{
    if (!tracked(touches))
        return;
    m_tracking.reset();
    if (m_dragging) {
        m_dragging = false;
        showIndicator(kIndicatorLinger);
    }
}

void ScrollView::endDrag()
{
    m_dragging = false;
    m_velocity = {};
    if (m_samples.size() >= 2) {
        const Sample& a = m_samples.front();
        const Sample& b = m_samples.back();
        double dt = b.time - a.time;
        if (dt > 0)
            m_velocity = {-(b.location.x - a.location.x) / dt, -(b.location.y - a.location.y) / dt};
    }
    m_samples.clear();
    // Below 20 points per second there is no glide.
    if (std::hypot(m_velocity.x, m_velocity.y) < kMinVelocity) {
        m_velocity = {};
        showIndicator(kIndicatorLinger);
        return;
    }
    m_decelerating = true;
    RunLoop::main().performAfter(this, kDecelerateCall, kFrame, [this] { decelerate(); });
}

void ScrollView::decelerate()
{
    Point before = contentOffset();
    setContentOffset({before.x + m_velocity.x * kFrame, before.y + m_velocity.y * kFrame});
    // Example: 500 points per second moves 8.33 points this frame and decays to 475; it falls
    // under 20 after 63 frames, since 0.95^63 is about 0.04.
    m_velocity = {m_velocity.x * kDecay, m_velocity.y * kDecay};
    // Stops at an end of the content or once slow enough.
    if (contentOffset() == before || std::hypot(m_velocity.x, m_velocity.y) < kMinVelocity) {
        stopDecelerating();
        showIndicator(kIndicatorLinger);
        return;
    }
    RunLoop::main().performAfter(this, kDecelerateCall, kFrame, [this] { decelerate(); });
}

// Called before every new drag, wheel step or disabling, so a glide never runs alongside them.
void ScrollView::stopDecelerating()
{
    m_decelerating = false;
    m_velocity = {};
    RunLoop::main().cancelPrevious(this, kDecelerateCall);
}

} // namespace platform
