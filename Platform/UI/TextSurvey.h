#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

// The texts of a drawing, as the views draw them: each line with its box (canvas pixels, inside the clip
// then in force) and its colour (the views' alpha included). A canvas carrying a survey reports every line
// of text drawn on it; a survey that leaves the texts out has them reported but not drawn, so that the
// canvas shows what lies behind each of them. Made to check that every text reads against its background.
class TextSurvey {
public:
    struct Line {
        std::string text;
        Rect box;
        Color color;
    };

    explicit TextSurvey(bool drawsText)
        : m_drawsText(drawsText)
    {
    }

    bool drawsText() const { return m_drawsText; }
    void add(std::string text, const Rect& box, Color color)
    {
        if (!box.isEmpty())
            m_lines.push_back({std::move(text), box, color});
    }
    const std::vector<Line>& lines() const { return m_lines; }

private:
    bool m_drawsText;
    std::vector<Line> m_lines;
};

} // namespace platform
