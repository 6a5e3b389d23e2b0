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
    const bool white = m_style != ActivityIndicatorStyle::Gray;
    Color base = white ? Color::white() : Color::gray(0.5f);
    Point c = context.rect.center();
    double radius = std::min(context.rect.width(), context.rect.height()) / 2;
    double dot = radius * 0.28;
    // White dots get a dark edge, so that they read on a light background (a cream muzzle, a white page) as on a
    // dark one. All edges go first: a neighbour's edge never covers a dot.
    double edge = dot * 0.3;
    auto dotAt = [&](int i, double grow, Color color) {
        double angle = (i - 3) * M_PI / 6;
        int age = (m_step - i + 12) % 12;
        float a = context.alpha * (1.0f - age / 13.0f);
        Point p{c.x + std::cos(angle) * (radius - dot), c.y + std::sin(angle) * (radius - dot)};
        double side = dot + 2 * grow;
        canvas.fillEllipse(Rect(p.x - side / 2, p.y - side / 2, side, side), color.withAlpha(color.alpha * a));
    };
    if (white)
        for (int i = 0; i < 12; ++i)
            dotAt(i, edge, Color::black().withAlpha(0.7f));
    for (int i = 0; i < 12; ++i)
        dotAt(i, 0, base);
}

} // namespace platform
