#include "Platform/UI/View.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/ViewAnimation.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

View::View()
    : m_layer(*this)
{
}

View::View(const Rect& frame)
    : m_frame(frame)
    , m_layer(*this)
{
}

View::~View()
{
    for (auto& child : m_subviews)
        child->m_superview = nullptr;
}

void View::setFrame(const Rect& frame)
{
    if (frame == m_frame)
        return;
    ViewAnimation::willChange(*this);
    m_frame = frame;
    setNeedsDisplay();
}

void View::setBounds(const Rect& bounds)
{
    m_boundsOrigin = bounds.origin;
    Point c = center();
    setFrame(Rect(c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(), bounds.height()));
    setNeedsDisplay();
}

void View::setCenter(Point c)
{
    setFrame(Rect(c.x - m_frame.width() / 2, c.y - m_frame.height() / 2, m_frame.width(), m_frame.height()));
}

void View::setTransform(const Transform& transform)
{
    if (transform == m_transform)
        return;
    ViewAnimation::willChange(*this);
    m_transform = transform;
    setNeedsDisplay();
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setAlpha(float alpha)
{
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == m_alpha)
        return;
    ViewAnimation::willChange(*this);
    m_alpha = alpha;
    setNeedsDisplay();
}

void View::setBackgroundColor(Color color)
{
    if (color == m_backgroundColor)
        return;
    ViewAnimation::willChange(*this);
    m_backgroundColor = color;
    setNeedsDisplay();
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), m_subviews.size() + 1); }

void View::insertSubview(std::shared_ptr<View> view, size_t index)
{
    if (!view || view.get() == this || isDescendantOf(view.get())) {
        log("View: refused to add a view inside itself");
        return;
    }
    Window* oldWindow = view->window();
    if (view->m_superview)
        view->m_superview->detachChild(view.get());
    index = std::min(index, m_subviews.size());
    view->m_superview = this;
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->didMoveToSuperview();
    if (view->window() != oldWindow)
        view->notifyWindowChanged();
    view->setNeedsDisplay();
}

void View::detachChild(View* child)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [child](const auto& v) { return v.get() == child; });
    if (it == m_subviews.end())
        return;
    std::shared_ptr<View> keep = *it; // alive until the caller is done with it
    // Only where the child was needs redrawing, not all of this view.
    if (Window* w = window())
        w->addDamage(child->m_drawnArea);
    child->m_drawnArea = Rect();
    m_subviews.erase(it);
    child->m_superview = nullptr;
}

void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    std::shared_ptr<View> self = weak_from_this().lock(); // alive until the notifications are out
    bool hadWindow = window() != nullptr;
    m_superview->detachChild(this);
    didMoveToSuperview();
    if (hadWindow)
        notifyWindowChanged();
}

void View::notifyWindowChanged()
{
    didMoveToWindow();
    if (m_controller)
        m_controller->viewWindowChanged();
    auto children = m_subviews;
    for (auto& c : children)
        c->notifyWindowChanged();
}

void View::bringSubviewToFront(View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [view](const auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    std::rotate(it, it + 1, m_subviews.end());
    view->setNeedsDisplay();
}

void View::sendSubviewToBack(View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [view](const auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    std::rotate(m_subviews.begin(), it, it + 1);
    view->setNeedsDisplay();
}

View* View::viewWithTag(int tag)
{
    if (m_tag == tag)
        return this;
    for (auto& c : m_subviews)
        if (View* v = c->viewWithTag(tag))
            return v;
    return nullptr;
}

bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v; v = v->m_superview)
        if (v == view)
            return true;
    return false;
}

Window* View::window() const
{
    const View* v = this;
    while (v->m_superview)
        v = v->m_superview;
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

Point View::offsetInRoot() const
{
    Point p;
    for (const View* v = this; v; v = v->m_superview) {
        if (v->m_superview) {
            p.x += v->m_frame.minX() - v->m_boundsOrigin.x;
            p.y += v->m_frame.minY() - v->m_boundsOrigin.y;
        } else {
            p.x -= v->m_boundsOrigin.x;
            p.y -= v->m_boundsOrigin.y;
        }
    }
    return p;
}

Point View::convertPointToWindow(Point point) const
{
    Point o = offsetInRoot();
    return {point.x + o.x, point.y + o.y};
}

Point View::convertPointFromWindow(Point point) const
{
    Point o = offsetInRoot();
    return {point.x - o.x, point.y - o.y};
}

Point View::convertPointToView(Point point, const View* view) const
{
    Point w = convertPointToWindow(point);
    return view ? view->convertPointFromWindow(w) : w;
}

Point View::convertPointFromView(Point point, const View* view) const
{
    Point w = view ? view->convertPointToWindow(point) : point;
    return convertPointFromWindow(w);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    return Rect(convertPointToView(rect.origin, view), rect.size);
}

bool View::pointInside(Point point) const { return bounds().contains(point); }

View* View::hitTest(Point point)
{
    if (m_hidden || !m_userInteraction || m_alpha < 0.01f || !pointInside(point))
        return nullptr;
    auto children = m_subviews;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        View* child = it->get();
        // The child's frame is in this view's bounds coordinates.
        Point local{point.x - (child->m_frame.minX() - child->m_boundsOrigin.x),
            point.y - (child->m_frame.minY() - child->m_boundsOrigin.y)};
        if (View* hit = child->hitTest(local))
            return hit;
    }
    return this;
}

Responder* View::nextResponder() const
{
    if (m_touchOwner)
        return m_touchOwner;
    if (m_controller)
        return m_controller;
    return m_superview;
}

void View::setNeedsDisplay()
{
    m_needsDisplay = true;
    if (Window* w = window())
        w->scheduleRedraw();
}

void View::setNeedsDisplayInRect(const Rect& rect)
{
    if (rect.isEmpty())
        return;
    m_changedRect = m_changedRect.unionWith(rect);
    if (Window* w = window())
        w->scheduleRedraw();
}

Rect View::contentRect(const Rect& area, Size size) const
{
    if (size.width <= 0 || size.height <= 0)
        return Rect(area.origin, Size{});
    switch (m_contentMode) {
    case ContentMode::ScaleToFill:
        return area;
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
        double sx = area.width() / size.width, sy = area.height() / size.height;
        double s = m_contentMode == ContentMode::AspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = size.width * s, h = size.height * s;
        return Rect(area.minX() + (area.width() - w) / 2, area.minY() + (area.height() - h) / 2, w, h);
    }
    case ContentMode::Center:
        return Rect(area.minX() + (area.width() - size.width) / 2, area.minY() + (area.height() - size.height) / 2,
            size.width, size.height);
    }
    return area;
}

void View::drawContent(Canvas&, const DrawContext&) const { }

View::DrawContext View::placement(Point originPx, double scaleX, double scaleY, float alpha) const
{
    double sx = scaleX * std::fabs(m_transform.scaleX), sy = scaleY * std::fabs(m_transform.scaleY);
    Point c = m_frame.center();
    double cx = originPx.x + (c.x + m_transform.translateX) * scaleX;
    double cy = originPx.y + (c.y + m_transform.translateY) * scaleY;
    DrawContext ctx;
    ctx.rect = Rect(cx - m_frame.width() * sx / 2, cy - m_frame.height() * sy / 2, m_frame.width() * sx,
        m_frame.height() * sy);
    ctx.scaleX = sx;
    ctx.scaleY = sy;
    ctx.alpha = alpha * m_alpha;
    return ctx;
}

Rect View::drawnRect(const DrawContext& context) const
{
    Rect own = drawingBounds();
    Rect extra(context.rect.minX() + (own.minX() - m_boundsOrigin.x) * context.scaleX,
        context.rect.minY() + (own.minY() - m_boundsOrigin.y) * context.scaleY, own.width() * context.scaleX,
        own.height() * context.scaleY);
    return context.rect.unionWith(extra).integral();
}

Rect View::updateDrawnArea(Point originPx, double scaleX, double scaleY, const Rect& clipPx, std::vector<Rect>& damage)
{
    Rect now;
    if (!m_hidden && m_alpha > 0) {
        DrawContext ctx = placement(originPx, scaleX, scaleY, 1.0f);
        Rect own = drawnRect(ctx).intersection(clipPx);
        now = own.isEmpty() ? Rect() : own;
        Rect childClip = m_clipsToBounds ? clipPx.intersection(ctx.rect.integral()) : clipPx;
        Point childOrigin{ctx.rect.minX() - m_boundsOrigin.x * ctx.scaleX,
            ctx.rect.minY() - m_boundsOrigin.y * ctx.scaleY};
        for (const auto& child : m_subviews)
            now = now.unionWith(child->updateDrawnArea(childOrigin, ctx.scaleX, ctx.scaleY, childClip, damage));
        if (!m_needsDisplay && !m_changedRect.isEmpty()) {
            Rect changed(ctx.rect.minX() + (m_changedRect.minX() - m_boundsOrigin.x) * ctx.scaleX,
                ctx.rect.minY() + (m_changedRect.minY() - m_boundsOrigin.y) * ctx.scaleY,
                m_changedRect.width() * ctx.scaleX, m_changedRect.height() * ctx.scaleY);
            damage.push_back(changed.integral().intersection(own));
        }
    }
    if (m_needsDisplay) {
        damage.push_back(m_drawnArea);
        damage.push_back(now);
    }
    m_needsDisplay = false;
    m_changedRect = Rect();
    m_drawnArea = now;
    return now;
}

void View::render(Canvas& canvas, Point originPx, double scaleX, double scaleY, float alpha) const
{
    if (m_hidden || m_alpha <= 0)
        return;
    DrawContext ctx = placement(originPx, scaleX, scaleY, alpha);
    const double sx = ctx.scaleX, sy = ctx.scaleY;
    const float a = ctx.alpha;
    Rect savedClip = canvas.clip();
    // Outside the clip (the part of the window being redrawn) the view's own drawing is skipped; its
    // subviews may still reach in.
    const bool drawsHere = drawnRect(ctx).intersects(savedClip);
    double radius = m_layer.cornerRadius() * std::min(sx, sy);
    if (drawsHere && !m_backgroundColor.isClear())
        canvas.fillRoundedRect(ctx.rect, radius, m_backgroundColor.withAlpha(m_backgroundColor.alpha * a));
    std::optional<Canvas::RoundedClip> rounded;
    if (m_clipsToBounds) {
        canvas.setClip(savedClip.intersection(ctx.rect));
        if (canvas.clip().isEmpty()) {
            canvas.setClip(savedClip);
            return;
        }
        if (radius > 0)
            rounded = canvas.beginRoundedClip(ctx.rect, radius);
    }
    if (drawsHere)
        drawContent(canvas, ctx);
    Point childOrigin{ctx.rect.minX() - m_boundsOrigin.x * sx, ctx.rect.minY() - m_boundsOrigin.y * sy};
    for (const auto& child : m_subviews)
        child->render(canvas, childOrigin, sx, sy, a);
    if (rounded)
        canvas.endRoundedClip(*rounded);
    canvas.setClip(savedClip);
    if (drawsHere && m_layer.borderWidth() > 0) {
        Color bc = m_layer.borderColor();
        canvas.strokeRoundedRect(ctx.rect, radius, m_layer.borderWidth() * std::min(sx, sy),
            bc.withAlpha(bc.alpha * a));
    }
}

} // namespace platform
