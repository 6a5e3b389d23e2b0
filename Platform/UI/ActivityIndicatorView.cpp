#include "Platform/UI/ActivityIndicatorView.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Canvas.h"

#include <cmath>

namespace platform {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : m_style(style)
{
    double side = style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    setFrame(Rect(0, 0, side, side));
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    if (m_timer)
        m_timer->invalidate();
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    // The destructor invalidates the timer, so it never outlives the view.
    m_timer = RunLoop::main().scheduleTimer(1.0 / 12, true, [this] {
        m_step = (m_step + 1) % 12;
        setNeedsDisplay();
    });
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    setHidden(hides && !m_animating);
}

void ActivityIndicatorView::drawContent(Canvas& canvas, const DrawContext& context) const
{
    Color base = m_style == ActivityIndicatorStyle::Gray ? Color::gray(0.5f) : Color::white();
    Point c = context.rect.center();
    double radius = std::min(context.rect.width(), context.rect.height()) / 2;
    double dot = radius * 0.28;
    for (int i = 0; i < 12; ++i) {
        double angle = (i - 3) * M_PI / 6;
        int age = (m_step - i + 12) % 12;
        float a = context.alpha * (1.0f - age / 13.0f);
        Point p{c.x + std::cos(angle) * (radius - dot), c.y + std::sin(angle) * (radius - dot)};
        canvas.fillEllipse(Rect(p.x - dot / 2, p.y - dot / 2, dot, dot), base.withAlpha(base.alpha * a));
    }
}

} // namespace platform
