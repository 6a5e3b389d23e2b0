#pragma once

#include "Platform/UI/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The system font (DejaVu Sans) or its bold face at a size in points.
class Font {
public:
    static Font systemFont(double pointSize) { return Font(pointSize, false); }
    static Font boldSystemFont(double pointSize) { return Font(pointSize, true); }

    double pointSize() const { return m_size; }
    bool isBold() const { return m_bold; }

    // One line of text rasterised as an 8-bit coverage mask, `lineHeight` pixels high.
    struct Rendered {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> mask;
    };
    Rendered render(const std::string& text, double pixelsPerPoint) const;
    // Width and line height of one line in points.
    Size measure(const std::string& text) const;
    // The same as drawn at `pixelsPerPoint` (glyphs are whole pixels, so widths differ a little by scale).
    Size measure(const std::string& text, double pixelsPerPoint) const;

    bool operator==(const Font&) const = default;

private:
    Font(double size, bool bold)
        : m_size(size)
        , m_bold(bold)
    {
    }
    Size measure(const std::string& text, int pixelSize) const;
    double m_size;
    bool m_bold;
};

} // namespace platform
