#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {

class Timer;

enum class ActivityIndicatorStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// The spinner: twelve dots turning while it animates; hidden while stopped unless told otherwise.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ~ActivityIndicatorView() override;

    ActivityIndicatorStyle style() const { return m_style; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    int step() const { return m_step; }

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override;

private:
    ActivityIndicatorStyle m_style;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    int m_step = 0;
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform
