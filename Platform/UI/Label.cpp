#include "Platform/UI/Label.h"

#include "Platform/UI/Screen.h"

#include <algorithm>
#include <cmath>

namespace platform {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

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

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjusts = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumFontSize(double size)
{
    m_minimumFontSize = size;
    setNeedsDisplay();
}

void Label::setOutline(TextOutline outline)
{
    m_outline = outline;
    setNeedsDisplay();
}

Font Label::fittingFont(double width) const
{
    if (!m_adjusts || m_lines != 1 || m_text.empty())
        return m_font;
    auto sized = [this](double size) { return m_font.isBold() ? Font::boldSystemFont(size) : Font::systemFont(size); };
    double minimum = std::max(1.0, m_minimumFontSize);
    // Whole point sizes: the font renderer works in whole pixels anyway.
    for (double size = m_font.pointSize(); size > minimum; size = std::max(minimum, std::ceil(size) - 1)) {
        Font font = sized(size);
        if (font.measure(m_text, Screen::main().scale()).width <= width)
            return font;
    }
    return m_font.pointSize() <= minimum ? m_font : sized(minimum);
}

double Label::heightForWidth(double width) const
{
    size_t lines = m_lines == 1 ? 1 : TextDrawing::wrap(m_text, m_font, width, m_lines, Screen::main().scale()).size();
    return m_font.measure("").height * static_cast<double>(lines);
}

void Label::drawContent(Canvas& canvas, const DrawContext& context) const
{
    const TextOutline* outline = m_outline.width > 0 ? &m_outline : nullptr;
    if (m_lines == 1) {
        Font font = m_adjusts && context.scaleX > 0 ? fittingFont(context.rect.width() / context.scaleX) : m_font;
        TextDrawing::drawLine(canvas, context, m_text, font, m_textColor, m_alignment, outline);
        return;
    }
    double width = context.scaleX > 0 ? context.rect.width() / context.scaleX : 0;
    TextDrawing::drawLines(canvas, context, TextDrawing::wrap(m_text, m_font, width, m_lines, context.scaleY), m_font,
        m_textColor, m_alignment, outline);
}

} // namespace platform
