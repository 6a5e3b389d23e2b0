#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <vector>

namespace platform {

// A view that shows a part of a larger content: its bounds origin is the content offset, kept inside
// the content (no scrolling past the ends). A finger drags the content and lets it glide a little
// when it lifts; a wheel scrolls it step by step. A vertical indicator shows while it scrolls and on
// flashScrollIndicators. A touch that began on a control inside is taken over (and cancelled for the
// control) once it moves far enough to be a drag, so controls inside do not stop the scrolling.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // The largest offset the content allows (0 where it fits).
    Point maximumContentOffset() const;
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool showsVerticalScrollIndicator() const { return m_showsIndicator; }
    void setShowsVerticalScrollIndicator(bool shows);
    // Shows the indicator for a moment when the content is taller than the view.
    void flashScrollIndicators();
    bool isShowingScrollIndicator() const;
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    // A wheel movement of `steps` notches, positive away from the user (toward the top). False when
    // this view cannot scroll, so that an outer one may.
    bool scrollWheel(double steps);

    // For the touch input: whether this view takes over `touch`, which began on a view inside it and
    // went to that view, as a drag now; and the take-over itself.
    bool claimsTouch(const Touch& touch) const;
    void takeOverTouch(const std::shared_ptr<Touch>& touch);

    void setFrame(const Rect& frame) override;
    void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
    void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
    void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

    // Points one wheel notch scrolls; how far a finger moves before it drags; how long the indicator
    // stays after scrolling ends and after a flash.
    static constexpr double kWheelStep = 40;
    static constexpr double kDragThreshold = 10;
    static constexpr double kIndicatorLinger = 0.5;
    static constexpr double kFlashDuration = 1.0;

protected:
    // The content offset changed.
    virtual void didScroll() { }
    // The view's size changed.
    virtual void sizeChanged() { }
    // A touch that lifted without dragging, in this view's bounds coordinates.
    virtual void didTap(Point) { }
    bool canScroll() const;

private:
    void setUp();
    std::shared_ptr<Touch> tracked(const TouchSet& touches) const;
    void dragTo(const Touch& touch);
    void endDrag();
    void decelerate();
    void stopDecelerating();
    void showIndicator(double hideAfter);
    void layoutIndicator();

    struct Sample {
        double time;
        Point location;
    };

    Size m_contentSize;
    bool m_scrollEnabled = true;
    bool m_showsIndicator = true;
    std::shared_ptr<View> m_indicator;
    std::weak_ptr<Touch> m_tracking;
    Point m_touchStart;
    Point m_offsetAtStart;
    bool m_dragging = false;
    bool m_tapAllowed = false;
    std::vector<Sample> m_samples;
    Point m_velocity;
    bool m_decelerating = false;
};

} // namespace platform
