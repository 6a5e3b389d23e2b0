#include "Platform/UI/TextView.h"

#include "Platform/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
const Color kCursorColor = Color::rgba8(66, 107, 242);
constexpr double kCursorWidth = 2;
} // namespace

// Draws the owner's lines; as tall as the text (or the view), it scrolls with the content offset.
class TextView::Content : public View {
public:
    explicit Content(const TextView& owner)
        : m_owner(owner)
    {
        setUserInteractionEnabled(false);
    }

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override
    {
        const TextView& o = m_owner;
        const double sx = context.scaleX, sy = context.scaleY;
        const double lineHeight = o.lineHeight();
        Rect clip = canvas.clip();
        for (size_t i = 0; i < o.m_lines.size(); ++i) {
            double top = context.rect.minY() + (kInset + lineHeight * static_cast<double>(i)) * sy;
            if (top + lineHeight * sy < clip.minY() || top > clip.maxY())
                continue;
            std::string text = o.lineText(o.m_lines[i]);
            if (text.empty())
                continue;
            DrawContext line = context;
            line.rect = Rect(context.rect.minX() + (kInset + o.lineX(o.m_lines[i])) * sx, top,
                (o.measure(text).width + o.m_font.pointSize()) * sx, lineHeight * sy);
            TextDrawing::drawLine(canvas, line, text, o.m_font, o.m_textColor, TextAlignment::Left);
        }
        if (o.m_editing) {
            Point c = o.caretPosition();
            canvas.fillRect(Rect(std::round(context.rect.minX() + (c.x - kCursorWidth / 2) * sx),
                                std::round(context.rect.minY() + c.y * sy), kCursorWidth * sx,
                                std::round(lineHeight * sy)),
                kCursorColor.withAlpha(kCursorColor.alpha * context.alpha));
        }
    }

private:
    const TextView& m_owner;
};

TextView::TextView()
    : TextInput(*this, false)
{
    setUp();
}

TextView::TextView(const Rect& frame)
    : ScrollView(frame)
    , TextInput(*this, false)
{
    setUp();
}

TextView::~TextView() = default;

void TextView::setUp()
{
    m_content = std::make_shared<Content>(*this);
    insertSubview(m_content, 0);
    relayout();
}

void TextView::fontChanged() { relayout(); }

void TextView::restyled() { m_content->setNeedsDisplay(); }

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    if (!editable)
        resignFirstResponder();
}

double TextView::lineHeight() const { return measure("").height; }

void TextView::sizeChanged() { relayout(); }

void TextView::relayout()
{
    m_lines.clear();
    const std::string& text = m_edit.text();
    const double width = std::max(1.0, bounds().width() - 2 * kInset);
    auto fits = [&](size_t from, size_t to) {
        return to <= from || measure(text.substr(from, to - from)).width <= width;
    };
    size_t start = 0;
    while (true) {
        size_t newline = text.find('\n', start);
        size_t end = newline == std::string::npos ? text.size() : newline;
        size_t lineStart = start;
        while (true) {
            if (fits(lineStart, end)) {
                m_lines.push_back({lineStart, end});
                break;
            }
            // The last space that leaves the line narrow enough.
            size_t breakAt = std::string::npos;
            for (size_t sp = text.find(' ', lineStart + 1); sp != std::string::npos && sp < end && fits(lineStart, sp);
                 sp = text.find(' ', sp + 1))
                breakAt = sp;
            if (breakAt != std::string::npos) {
                m_lines.push_back({lineStart, breakAt});
                lineStart = breakAt + 1;
                continue;
            }
            // A word wider than the line: cut it between characters, at least one per line.
            size_t cut = m_edit.nextBoundary(lineStart);
            for (size_t next = m_edit.nextBoundary(cut); cut < end && next <= end && fits(lineStart, next);
                 next = m_edit.nextBoundary(next))
                cut = next;
            m_lines.push_back({lineStart, cut});
            lineStart = cut;
        }
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    double height = 2 * kInset + lineHeight() * static_cast<double>(m_lines.size());
    setContentSize({bounds().width(), height});
    m_content->setFrame(Rect(0, 0, bounds().width(), std::max(height, bounds().height())));
    m_content->setNeedsDisplay();
}

double TextView::lineX(const Line& line) const
{
    if (m_alignment == TextAlignment::Left)
        return 0;
    double available = bounds().width() - 2 * kInset;
    double width = measure(lineText(line)).width;
    return m_alignment == TextAlignment::Center ? (available - width) / 2 : available - width;
}

size_t TextView::lineOf(size_t offset) const
{
    size_t index = 0;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].start <= offset)
            index = i;
    return index;
}

Point TextView::caretPosition() const
{
    if (m_lines.empty())
        return {kInset, kInset};
    size_t i = lineOf(m_edit.caret());
    const Line& line = m_lines[i];
    size_t upTo = std::min(m_edit.caret(), line.end);
    double x = upTo > line.start ? measure(m_edit.text().substr(line.start, upTo - line.start)).width : 0;
    return {kInset + lineX(line) + x, kInset + lineHeight() * static_cast<double>(i)};
}

size_t TextView::offsetAt(Point point) const
{
    if (m_lines.empty())
        return 0;
    double row = std::floor((point.y - kInset) / lineHeight());
    const Line& line = m_lines[static_cast<size_t>(std::clamp(row, 0.0, static_cast<double>(m_lines.size() - 1)))];
    double x = point.x - kInset - lineX(line);
    size_t best = line.start;
    double bestDistance = std::fabs(x);
    for (size_t i = line.start; i < line.end;) {
        i = m_edit.nextBoundary(i);
        double d = std::fabs(x - measure(m_edit.text().substr(line.start, i - line.start)).width);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void TextView::keepCaretVisible()
{
    Point caret = caretPosition();
    Point offset = contentOffset();
    double height = bounds().height();
    if (caret.y < offset.y)
        offset.y = caret.y - kInset;
    else if (caret.y + lineHeight() > offset.y + height)
        offset.y = caret.y + lineHeight() + kInset - height;
    setContentOffset(offset);
}

bool TextView::acceptsFocus() const { return m_editable && !isHidden(); }

void TextView::editingChanged(bool editing)
{
    m_content->setNeedsDisplay();
    if (m_delegate && editing)
        m_delegate->textViewDidBeginEditing(*this);
    else if (m_delegate)
        m_delegate->textViewDidEndEditing(*this);
}

void TextView::didMoveToWindow() { endEditingOutsideWindow(); }

void TextView::didTap(Point point)
{
    if (!m_editable || !becomeFirstResponder())
        return;
    m_edit.setCaret(offsetAt(point));
    m_content->setNeedsDisplay();
}

std::pair<size_t, size_t> TextView::caretLine() const
{
    if (m_lines.empty())
        return {0, 0};
    const Line& line = m_lines[lineOf(m_edit.caret())];
    return {line.start, line.end};
}

void TextView::edited()
{
    relayout();
    // Text set from outside moves no view that is not being edited.
    if (m_editing)
        keepCaretVisible();
}

} // namespace platform
