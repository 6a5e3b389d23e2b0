/*
 * Draws and edits one line of text on top of TextInput, which holds the text, caret, font and
 * editing flag and calls back here through edited, fontChanged, restyled and editingChanged. Each
 * text or caret change goes through edited, which recomputes m_scroll so the caret stays inside
 * the inset area, then asks for a redraw. textWidth measures a prefix of the text as it is shown
 * (dots when secure), and textOrigin turns the alignment or the scroll into the x where the text
 * starts. offsetAt and drawContent both use these two, so a tap and the drawn caret agree on where
 * each character lies.
 */
#include "Platform/UI/TextField.h"

#include "Platform/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Lighter than the text, and still legible on the white field.
const Color kPlaceholderColor = Color::gray(0.45f);
const Color kCaretColor = Color::rgba8(66, 107, 242);
constexpr double kCaretWidth = 2;
constexpr const char* kDot = "\u2022";

// Builds one bullet per character; the bullet is several bytes in UTF-8, so the result is longer
// in bytes than count.
std::string dots(size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += kDot;
    return out;
}
} // namespace

// True makes the input single-line, so line breaks typed or pasted become spaces.
TextField::TextField()
    : TextInput(*this, true)
{
    setUp();
}

TextField::TextField(const Rect& frame)
    : Control(frame)
    , TextInput(*this, true)
{
    setUp();
}

TextField::~TextField() = default;

void TextField::setUp() { setOpaque(false); }

void TextField::setPlaceholder(const std::string& placeholder)
{
    m_placeholder = placeholder;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    // Dots measure differently.
    edited();
}

// Whatever changed, the caret stays in view (outside editing the text is not scrolled) and the field redraws.
void TextField::edited()
{
    keepCaretVisible();
    setNeedsDisplay();
}

void TextField::fontChanged() { edited(); }

void TextField::restyled() { setNeedsDisplay(); }

std::string TextField::displayText() const
{
    // characterCount counts characters, not bytes, so a multi-byte character still shows as one
    // dot.
    return m_secure ? dots(m_edit.characterCount(0, m_edit.text().size())) : m_edit.text();
}

bool TextField::acceptsFocus() const { return isEnabled() && !isHidden(); }

void TextField::editingChanged(bool editing)
{
    edited();
    if (!m_delegate)
        return;
    if (editing)
        m_delegate->textFieldDidBeginEditing(*this);
    else
        m_delegate->textFieldDidEndEditing(*this);
}

void TextField::didMoveToWindow() { endEditingOutsideWindow(); }

void TextField::returnPressed()
{
    if (!m_delegate || m_delegate->textFieldShouldReturn(*this))
        sendActionsForControlEvent(ControlEvent::EditingDidEndOnExit);
}

// One line: home and end go to the ends of the text.
std::pair<size_t, size_t> TextField::caretLine() const { return {0, m_edit.text().size()}; }

void TextField::touchesEnded(const TouchSet& touches, const TouchEvent& event)
{
    // A tap that ends on the field focuses it and puts the caret where it landed.
    bool tapped = isHighlighted() && !touches.empty()
        && bounds().containsInclusive(touches.front()->locationInView(this));
    double x = tapped ? touches.front()->locationInView(this).x : 0;
    Control::touchesEnded(touches, event);
    // The caret is set only after becomeFirstResponder succeeds, so that it replaces the
    // end-of-text caret that focusChanged sets when editing begins.
    if (!tapped || !becomeFirstResponder())
        return;
    m_edit.setCaret(offsetAt(x));
    edited();
}

void TextField::setFrame(const Rect& frame)
{
    Control::setFrame(frame);
    // A new width changes the room for the text, so the scroll is recomputed.
    keepCaretVisible();
}

double TextField::textWidth(size_t upTo) const
{
    upTo = std::min(upTo, m_edit.text().size());
    std::string shown = m_secure ? dots(m_edit.characterCount(0, upTo)) : m_edit.text().substr(0, upTo);
    // An empty prefix is 0 wide without asking the font.
    return shown.empty() ? 0 : measure(shown).width;
}

double TextField::textOrigin() const
{
    double available = std::max(0.0, bounds().width() - 2 * kInset);
    double total = textWidth(m_edit.text().size());
    // Alignment applies only while the whole text fits. For example, with a 100-point field the
    // room is 84; a 40-point text centred starts at 8 + 22 = 30.
    if (total <= available) {
        if (m_alignment == TextAlignment::Center)
            return kInset + (available - total) / 2;
        if (m_alignment == TextAlignment::Right)
            return kInset + available - total;
    }
    // An overflowing text is left-aligned and shifted left by the scroll.
    return kInset - m_scroll;
}

void TextField::keepCaretVisible()
{
    double available = std::max(0.0, bounds().width() - 2 * kInset);
    double total = textWidth(m_edit.text().size());
    // Outside editing, or when the text fits, nothing is scrolled.
    if (!m_editing || total <= available) {
        m_scroll = 0;
        return;
    }
    double caretX = textWidth(m_edit.caret());
    // For example, with 84 points of room, a 200-point text and the caret at 150, the scroll
    // becomes 66, which puts the caret on the right edge; the clamp below keeps the scroll within
    // 0 to 116.
    if (caretX - m_scroll > available)
        m_scroll = caretX - available;
    if (caretX < m_scroll)
        m_scroll = caretX;
    // No empty space after the end of the text while it overflows.
    m_scroll = std::clamp(m_scroll, 0.0, total - available);
}

size_t TextField::offsetAt(double x) const
{
    double origin = textOrigin();
    size_t best = 0;
    double bestDistance = std::fabs(x - origin);
    // Tries every character boundary; a tie keeps the earlier offset, because the comparison is
    // strict.
    for (size_t i = 0; i < m_edit.text().size();) {
        i = m_edit.nextBoundary(i);
        double d = std::fabs(x - (origin + textWidth(i)));
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void TextField::drawContent(Canvas& canvas, const DrawContext& context) const
{
    const Rect& r = context.rect;
    const double sx = context.scaleX;
    Rect saved = canvas.clip();
    // The inset is in points and is scaled into the drawing rectangle's pixels.
    Rect textArea(r.minX() + kInset * sx, r.minY(), std::max(0.0, r.width() - 2 * kInset * sx), r.height());
    canvas.setClip(saved.intersection(textArea));
    std::string shown = displayText();
    if (shown.empty()) {
        DrawContext line = context;
        line.rect = textArea;
        TextDrawing::drawLine(canvas, line, m_placeholder, m_font, kPlaceholderColor, m_alignment);
    } else {
        DrawContext line = context;
        double total = textWidth(m_edit.text().size());
        // The rectangle starts where the text starts, possibly left of textArea when scrolled, and
        // is one point size wider than the text so drawLine keeps it whole; the clip set above
        // cuts off what is scrolled out.
        line.rect = Rect(r.minX() + textOrigin() * sx, r.minY(), (total + m_font.pointSize()) * sx, r.height());
        // Not being edited, a text longer than the field ends in an ellipsis, as a label's does.
        if (!m_editing && total > bounds().width() - 2 * kInset)
            line.rect = textArea;
        TextDrawing::drawLine(canvas, line, shown, m_font, m_textColor, TextAlignment::Left);
    }
    // The clip widens to the whole rectangle so that a caret centred on the inset edge is not cut
    // in half.
    canvas.setClip(saved.intersection(r));
    if (m_editing) {
        double x = r.minX() + (textOrigin() + textWidth(m_edit.caret())) * sx;
        // The height of an empty string is the font's line height, scaled to pixels.
        double h = measure("").height * context.scaleY;
        double y = r.minY() + (r.height() - h) / 2;
        canvas.fillRect(Rect(std::round(x - kCaretWidth * sx / 2), std::round(y), kCaretWidth * sx, std::round(h)),
            kCaretColor.withAlpha(kCaretColor.alpha * context.alpha));
    }
    canvas.setClip(saved);
}

} // namespace platform
