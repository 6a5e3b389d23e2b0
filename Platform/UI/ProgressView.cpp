#include "Platform/UI/ProgressView.h"

#include "Platform/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

ProgressView::ProgressView()
    : ProgressView(Rect(0, 0, 150, kBarHeight))
{
}

ProgressView::ProgressView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void ProgressView::setProgress(float progress)
{
    progress = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    if (progress == m_progress)
        return;
    m_progress = progress;
    setNeedsDisplay();
}

void ProgressView::setProgressTintColor(Color color)
{
    m_tint = color;
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(Color color)
{
    m_track = color;
    setNeedsDisplay();
}

void ProgressView::drawContent(Canvas& canvas, const DrawContext& context) const
{
    const Rect& r = context.rect;
    double h = std::min(r.height(), kBarHeight * context.scaleY);
    Rect bar(r.minX(), r.minY() + (r.height() - h) / 2, r.width(), h);
    canvas.fillRoundedRect(bar, h / 2, m_track.withAlpha(m_track.alpha * context.alpha));
    if (m_progress > 0) {
        Rect done(bar.minX(), bar.minY(), std::max(h, bar.width() * m_progress), h);
        canvas.fillRoundedRect(done, h / 2, m_tint.withAlpha(m_tint.alpha * context.alpha));
    }
}

} // namespace platform
