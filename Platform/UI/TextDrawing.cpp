#include "Platform/UI/TextDrawing.h"

#include "Platform/UI/Canvas.h"

#include <cmath>

namespace platform {

void TextDrawing::drawLine(Canvas& canvas, const View::DrawContext& context, const std::string& text,
    const Font& font, Color color, TextAlignment alignment)
{
    if (text.empty() || color.alpha <= 0)
        return;
    Font::Rendered line = font.render(text, context.scaleY);
    if (line.width <= 0 || line.height <= 0)
        return;
    const Rect& r = context.rect;
    double x = r.minX();
    if (alignment == TextAlignment::Center)
        x = r.minX() + (r.width() - line.width) / 2;
    else if (alignment == TextAlignment::Right)
        x = r.maxX() - line.width;
    double y = r.minY() + (r.height() - line.height) / 2;
    Rect saved = canvas.clip();
    canvas.setClip(saved.intersection(r));
    canvas.drawMask(line.mask.data(), line.width, line.height, line.width, static_cast<int>(std::lround(x)),
        static_cast<int>(std::lround(y)), color.withAlpha(color.alpha * context.alpha));
    canvas.setClip(saved);
}

} // namespace platform
