#pragma once

#include "Platform/UI/View.h"

namespace platform {

// A bar that fills from the left with the progress, 0 to 1 (values outside are clamped).
class ProgressView : public View {
public:
    ProgressView();
    explicit ProgressView(const Rect& frame);

    float progress() const { return m_progress; }
    void setProgress(float progress);
    Color progressTintColor() const { return m_tint; }
    void setProgressTintColor(Color color);
    Color trackTintColor() const { return m_track; }
    void setTrackTintColor(Color color);

    // Height of the bar in points (the view's own height may be larger: the bar is centred).
    static constexpr double kBarHeight = 9;

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override;

private:
    float m_progress = 0;
    Color m_tint = Color::rgba8(0, 122, 255);
    Color m_track = Color::gray(0.85f);
};

} // namespace platform
