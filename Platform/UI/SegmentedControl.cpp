/*
 * Draws a row of equally wide segments and turns a lifted touch into a selection. segmentAt maps a
 * point's x to a segment index, touchesEnded uses it to update m_selected and send ValueChanged,
 * and drawContent fills the selected segment with the tint. The setters only store a value and
 * request a redraw; none of them sends an action.
 */
#include "Platform/UI/SegmentedControl.h"

#include "Platform/UI/Canvas.h"
#include "Platform/UI/TextDrawing.h"

#include <algorithm>
#include <cmath>

namespace platform {

SegmentedControl::SegmentedControl(std::vector<std::string> titles)
    : m_titles(std::move(titles))
{
    // 80 points per segment, at least one: three titles give a 240x30 frame.
    setFrame(Rect(0, 0, std::max<size_t>(1, m_titles.size()) * 80.0, 30));
    setOpaque(false);
}

std::string SegmentedControl::titleForSegment(int segment) const
{
    // An out-of-range segment gives an empty title.
    return segment >= 0 && segment < numberOfSegments() ? m_titles[static_cast<size_t>(segment)] : std::string();
}

void SegmentedControl::setTitle(const std::string& title, int segment)
{
    if (segment < 0)
        return;
    // Segments in between get empty titles: with 2 segments, setting segment 4 makes 5.
    if (segment >= numberOfSegments())
        m_titles.resize(static_cast<size_t>(segment) + 1);
    m_titles[static_cast<size_t>(segment)] = title;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An out-of-range index clears the selection instead.
    m_selected = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setMomentary(bool momentary)
{
    m_momentary = momentary;
    setNeedsDisplay();
}

void SegmentedControl::setTintColor(Color color)
{
    m_tint = color;
    setNeedsDisplay();
}

int SegmentedControl::segmentAt(Point point) const
{
    Rect b = bounds();
    if (m_titles.empty() || !b.containsInclusive(point) || b.width() <= 0)
        return kNoSegment;
    int n = numberOfSegments();
    // Example: width 240 with 3 segments, x = 100 gives floor(1.25) = 1; the inclusive right edge
    // gives 3, which is clamped to 2.
    int i = static_cast<int>(std::floor((point.x - b.minX()) / b.width() * n));
    return std::clamp(i, 0, n - 1);
}

void SegmentedControl::touchesEnded(const TouchSet& touches, const TouchEvent& event)
{
    // Only a touch that ends while the control is highlighted counts, and the highlight is read
    // before Control::touchesEnded runs.
    int segment = isHighlighted() && !touches.empty() ? segmentAt(touches.front()->locationInView(this)) : kNoSegment;
    Control::touchesEnded(touches, event);
    if (segment == kNoSegment || !isEnabled())
        return;
    // Tapping the selected segment again sends nothing unless the control is momentary.
    if (!m_momentary && segment == m_selected)
        return;
    m_selected = segment;
    setNeedsDisplay();
    sendActionsForControlEvent(ControlEvent::ValueChanged);
}

void SegmentedControl::drawContent(Canvas& canvas, const DrawContext& context) const
{
    const Rect& r = context.rect;
    // With no titles, n stays 1, so the division below never divides by zero.
    int n = std::max(1, numberOfSegments());
    double scale = std::min(context.scaleX, context.scaleY);
    double radius = 4 * scale;
    // A disabled control draws its tint at half alpha.
    Color tint = m_tint.withAlpha(m_tint.alpha * context.alpha * (isEnabled() ? 1.0f : 0.5f));
    canvas.fillRoundedRect(r, radius, Color::white().withAlpha(context.alpha));
    double w = r.width() / n;
    // A momentary control shows no selection.
    int filled = m_momentary ? kNoSegment : m_selected;
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect seg(r.minX() + w * i, r.minY(), w, r.height());
        bool on = i == filled;
        // Clipping the whole rounded rectangle to the segment rounds only the outer corners of the
        // end segments.
        if (on) {
            Rect saved = canvas.clip();
            canvas.setClip(saved.intersection(seg));
            canvas.fillRoundedRect(r, radius, tint);
            canvas.setClip(saved);
        }
        if (i > 0)
            canvas.fillRect(Rect(seg.minX(), r.minY(), std::max(1.0, scale), r.height()), tint);
        DrawContext label = context;
        label.rect = seg;
        // The selected title is white on the tint; the others are drawn in the tint.
        TextDrawing::drawLine(canvas, label, m_titles[static_cast<size_t>(i)], m_font, on ? Color::white() : m_tint,
            TextAlignment::Center);
    }
    canvas.strokeRoundedRect(r, radius, std::max(1.0, scale), tint);
}

} // namespace platform
