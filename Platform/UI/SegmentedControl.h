#pragma once

#include "Platform/UI/Control.h"
#include "Platform/UI/Font.h"

#include <string>
#include <vector>

namespace platform {

// A row of equally wide segments with titles. A tap on a segment selects it and sends ValueChanged
// when the selection changed; a momentary control keeps no selection on screen and sends ValueChanged
// on every tap (one-segment controls that act as buttons).
class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(std::vector<std::string> titles = {});

    int numberOfSegments() const { return static_cast<int>(m_titles.size()); }
    std::string titleForSegment(int segment) const;
    // Sets the title of an existing segment, or adds segments up to `segment`.
    void setTitle(const std::string& title, int segment);
    // kNoSegment or a segment index; setting it sends no action.
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary);
    Color tintColor() const { return m_tint; }
    void setTintColor(Color color);
    // The segment under `point` (bounds coordinates), or kNoSegment.
    int segmentAt(Point point) const;

    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override;

private:
    std::vector<std::string> m_titles;
    int m_selected = kNoSegment;
    bool m_momentary = false;
    // A blue that reads on the white segments.
    Color m_tint = Color::rgba8(0, 100, 210);
    Font m_font = Font::boldSystemFont(13);
};

} // namespace platform
