#include "Platform/UI/TextDrawing.h"

#include "Platform/UI/Canvas.h"
#include "Platform/UI/TextSurvey.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The text as it fits `width` points: whole, or its longest head followed by an ellipsis.
std::string truncatedToWidth(const std::string& text, const Font& font, double width, double pixelsPerPoint)
{
    if (font.measure(text, pixelsPerPoint).width <= width)
        return text;
    static const std::string kEllipsis = "\u2026";
    // Cut at character boundaries: the starts of UTF-8 sequences.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    auto candidate = [&](size_t count) {
        std::string head = text.substr(0, count < starts.size() ? starts[count] : text.size());
        while (!head.empty() && head.back() == ' ')
            head.pop_back();
        return head + kEllipsis;
    };
    // The longest head that fits with the ellipsis after it.
    size_t low = 0, high = starts.size();
    while (low < high) {
        size_t mid = (low + high + 1) / 2;
        if (font.measure(candidate(mid), pixelsPerPoint).width <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return candidate(low);
}

// Breaks off the lines of a word wider than `width` (an address, a token): each piece as long as fits, at a
// character boundary; the rest, which fits, is returned to start the next line.
std::string breakLongWord(std::string word, std::vector<std::string>& lines, const Font& font, double width,
    double pixelsPerPoint)
{
    while (!word.empty() && font.measure(word, pixelsPerPoint).width > width) {
        std::vector<size_t> ends;
        for (size_t i = 1; i <= word.size(); ++i)
            if (i == word.size() || (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80)
                ends.push_back(i);
        // The most characters that fit; one at least, so that a character wider than the line still moves on.
        size_t low = 0, high = ends.size() - 1;
        while (low < high) {
            size_t mid = (low + high + 1) / 2;
            if (font.measure(word.substr(0, ends[mid]), pixelsPerPoint).width <= width)
                low = mid;
            else
                high = mid - 1;
        }
        size_t cut = ends[low];
        // An address reads best broken after its punctuation, where that leaves the line at least half full.
        for (size_t k = low + 1; k-- > 0 && ends[k] * 2 >= ends[low];) {
            if (std::string_view("/?&=-_.").find(word[ends[k] - 1]) != std::string_view::npos) {
                cut = ends[k];
                break;
            }
        }
        lines.push_back(word.substr(0, cut));
        word.erase(0, cut);
    }
    return word;
}

// The glyphs' mask grown by `radius` pixels all round (each pixel the strongest within that distance), and
// so `radius` pixels larger on each side.
std::vector<uint8_t> dilated(const Font::Rendered& line, int radius)
{
    const int w = line.width + 2 * radius, h = line.height + 2 * radius;
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x) {
            uint8_t a = line.mask[static_cast<size_t>(y) * static_cast<size_t>(line.width) + static_cast<size_t>(x)];
            if (a == 0)
                continue;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    if (dx * dx + dy * dy > radius * radius + radius)
                        continue;
                    uint8_t& o = out[static_cast<size_t>(y + radius + dy) * static_cast<size_t>(w)
                        + static_cast<size_t>(x + radius + dx)];
                    o = std::max(o, a);
                }
        }
    return out;
}

} // namespace

void TextDrawing::drawLine(Canvas& canvas, const View::DrawContext& context, const std::string& text, const Font& font,
    Color color, TextAlignment alignment, const TextOutline* outline)
{
    if (text.empty() || color.alpha <= 0)
        return;
    // A line too long for its rectangle ends in an ellipsis, never cut at both ends.
    std::string shown = truncatedToWidth(text, font, context.rect.width() / context.scaleY, context.scaleY);
    Font::Rendered line = font.render(shown, context.scaleY);
    if (line.width <= 0 || line.height <= 0)
        return;
    const Rect& r = context.rect;
    double x = r.minX();
    if (alignment == TextAlignment::Center)
        x = r.minX() + (r.width() - line.width) / 2;
    else if (alignment == TextAlignment::Right)
        x = r.maxX() - line.width;
    double y = r.minY() + (r.height() - line.height) / 2;
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    const Color drawn = color.withAlpha(color.alpha * context.alpha);
    Rect saved = canvas.clip();
    // The outline is what the text stands on: it is drawn for the survey's picture without texts too.
    if (outline && outline->width > 0 && outline->color.alpha > 0) {
        int radius = std::max(1, static_cast<int>(std::lround(outline->width * context.scaleY)));
        std::vector<uint8_t> halo = dilated(line, radius);
        canvas.setClip(saved.intersection(r));
        canvas.drawMask(halo.data(), line.width + 2 * radius, line.height + 2 * radius, line.width + 2 * radius,
            px - radius, py - radius, outline->color.withAlpha(outline->color.alpha * context.alpha));
        canvas.setClip(saved);
    }
    if (TextSurvey* survey = canvas.textSurvey()) {
        survey->add(shown, Rect(px, py, line.width, line.height).intersection(saved.intersection(r)), drawn);
        if (!survey->drawsText())
            return;
    }
    canvas.setClip(saved.intersection(r));
    canvas.drawMask(line.mask.data(), line.width, line.height, line.width, px, py, drawn);
    canvas.setClip(saved);
}

std::vector<std::string> TextDrawing::wrap(const std::string& text, const Font& font, double width, int maxLines,
    double pixelsPerPoint)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t pos = 0;
        size_t first = lines.size();
        while (pos < paragraph.size()) {
            size_t space = paragraph.find(' ', pos);
            std::string word = paragraph.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
            if (width > 0 && font.measure(word, pixelsPerPoint).width > width) {
                if (!line.empty())
                    lines.push_back(std::exchange(line, std::string()));
                word = breakLongWord(std::move(word), lines, font, width, pixelsPerPoint);
            }
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && font.measure(candidate, pixelsPerPoint).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos)
                break;
            pos = space + 1;
        }
        // A wrapped paragraph never leaves one word alone on its last line: the line above gives it its last
        // word, when that line keeps one of its own and the two still fit.
        if (lines.size() > first && line.find(' ') == std::string::npos) {
            std::string& above = lines.back();
            size_t cut = above.rfind(' ');
            if (cut != std::string::npos && cut > 0) {
                std::string joined = above.substr(cut + 1) + " " + line;
                if (font.measure(joined, pixelsPerPoint).width <= width) {
                    above.erase(cut);
                    line = joined;
                }
            }
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (maxLines > 0 && static_cast<int>(lines.size()) > maxLines)
        lines.resize(static_cast<size_t>(maxLines));
    return lines;
}

void TextDrawing::drawLines(Canvas& canvas, const View::DrawContext& context, const std::vector<std::string>& lines,
    const Font& font, Color color, TextAlignment alignment, const TextOutline* outline)
{
    if (lines.empty())
        return;
    double lineHeight = font.measure("").height * context.scaleY;
    double total = lineHeight * static_cast<double>(lines.size());
    View::DrawContext line = context;
    line.rect = Rect(context.rect.minX(), context.rect.minY() + (context.rect.height() - total) / 2,
        context.rect.width(), lineHeight);
    Rect saved = canvas.clip();
    canvas.setClip(saved.intersection(context.rect));
    for (const auto& text : lines) {
        drawLine(canvas, line, text, font, color, alignment, outline);
        line.rect = line.rect.offsetBy(0, lineHeight);
    }
    canvas.setClip(saved);
}

} // namespace platform
