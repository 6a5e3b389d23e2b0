#include "Platform/UI/Label.h"

namespace platform {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void Label::setTextColor(Color color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    m_lines = lines;
    setNeedsDisplay();
}

double Label::heightForWidth(double width) const
{
    size_t lines = m_lines == 1 ? 1 : TextDrawing::wrap(m_text, m_font, width, m_lines).size();
    return m_font.measure("").height * static_cast<double>(lines);
}

void Label::drawContent(Canvas& canvas, const DrawContext& context) const
{
    if (m_lines == 1) {
        TextDrawing::drawLine(canvas, context, m_text, m_font, m_textColor, m_alignment);
        return;
    }
    double width = context.scaleX > 0 ? context.rect.width() / context.scaleX : 0;
    TextDrawing::drawLines(canvas, context, TextDrawing::wrap(m_text, m_font, width, m_lines), m_font, m_textColor,
        m_alignment);
}

} // namespace platform
