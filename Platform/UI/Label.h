#pragma once

#include "Platform/UI/Font.h"
#include "Platform/UI/TextDrawing.h"
#include "Platform/UI/View.h"

#include <string>

namespace platform {

// Text in a font and colour, aligned in the label's bounds and vertically centred: one line by
// default, else wrapped at spaces into at most numberOfLines lines (0: as many as it takes).
// Clear background and no touches by default. A one-line label may shrink its font, down to a minimum
// size, so that the text fits its width.
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    std::string text() const { return m_text; }
    void setText(const std::string& text);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);
    // The height the text takes at this width, in points.
    double heightForWidth(double width) const;
    bool adjustsFontSizeToFitWidth() const { return m_adjusts; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size);
    // The font one line is drawn in at this width (points): the label's own, or a smaller one of the
    // same face when the label shrinks to fit (never below the minimum size).
    Font fittingFont(double width) const;
    // A halo around the glyphs (none by default: no width), for a text over a busy picture.
    TextOutline outline() const { return m_outline; }
    void setOutline(TextOutline outline);

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override;

private:
    std::string m_text;
    Font m_font = Font::systemFont(17);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Left;
    int m_lines = 1;
    bool m_adjusts = false;
    double m_minimumFontSize = 0;
    TextOutline m_outline;
};

} // namespace platform
