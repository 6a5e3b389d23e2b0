#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/View.h"

#include <string>

namespace platform {

class Canvas;

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// Draws one line of text inside a view's drawing rectangle, vertically centred and cut at its edges.
class TextDrawing {
public:
    static void drawLine(Canvas& canvas, const View::DrawContext& context, const std::string& text, const Font& font,
        Color color, TextAlignment alignment);
};

} // namespace platform
