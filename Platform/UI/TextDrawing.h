#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/View.h"

#include <string>
#include <vector>

namespace platform {

class Canvas;

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// A halo around the glyphs, `width` points wide, drawn under them: it keeps a text legible on a busy picture.
struct TextOutline {
    Color color;
    double width = 0;
};

// Draws one line of text inside a view's drawing rectangle, vertically centred and cut at its edges.
class TextDrawing {
public:
    static void drawLine(Canvas& canvas, const View::DrawContext& context, const std::string& text, const Font& font,
        Color color, TextAlignment alignment, const TextOutline* outline = nullptr);
    // Breaks text into lines no wider than `width` points, at spaces where it can (and at explicit
    // line breaks); at most `maxLines` lines when it is above 0.
    // Widths are measured as the text is drawn at `pixelsPerPoint`, so that each line fits where it is drawn.
    static std::vector<std::string> wrap(const std::string& text, const Font& font, double width, int maxLines = 0,
        double pixelsPerPoint = 1);
    // Draws wrapped lines one below the other, the block vertically centred.
    static void drawLines(Canvas& canvas, const View::DrawContext& context, const std::vector<std::string>& lines,
        const Font& font, Color color, TextAlignment alignment, const TextOutline* outline = nullptr);
};

} // namespace platform
