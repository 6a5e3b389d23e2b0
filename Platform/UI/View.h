#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Responder.h"

#include <memory>
#include <vector>

namespace platform {

class Canvas;
class ViewController;
class Window;

// How a view lays out its picture inside its bounds.
enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

// A rectangle of the screen with its own drawing and its subviews, drawn in order over it (the last on
// top). Subviews are owned by their superview; the superview link is not. By default a view has a
// clear background, does not clip its subviews and takes touches.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry, in the superview's coordinates (frame) and the view's own (bounds).
    Rect frame() const { return m_frame; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return Rect(m_boundsOrigin, m_frame.size); }
    void setBounds(const Rect& bounds);
    Point center() const { return m_frame.center(); }
    void setCenter(Point center);
    Transform transform() const { return m_transform; }
    void setTransform(const Transform& transform);

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    float alpha() const { return m_alpha; }
    void setAlpha(float alpha);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(Color color);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouch = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    Layer& layer() { return m_layer; }
    const Layer& layer() const { return m_layer; }

    // The tree.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);
    bool isDescendantOf(const View* view) const;
    // The window at the root of the tree, or null.
    Window* window() const;

    // Point conversion between views of one tree; a null view means the root's (window) coordinates.
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Point convertPointToWindow(Point point) const;
    Point convertPointFromWindow(Point point) const;

    // The deepest visible, interactive view under `point` (in this view's coordinates), or null.
    // Subviews are only searched where this view's bounds hold the point.
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const;

    // Touches go on to the owner registered for this view's touches, else the controller whose view
    // this is, else the superview.
    Responder* nextResponder() const override;
    void setTouchOwner(Responder* owner) { m_touchOwner = owner; }
    Responder* touchOwner() const { return m_touchOwner; }
    ViewController* viewController() const { return m_controller; }

    // Asks the window to redraw the view with its subviews (soon, at most 60 times a second): where it
    // was drawn last time and where it lands now. Every change of what or where the view draws calls it.
    void setNeedsDisplay();
    // Asks for a redraw of only `rect` (in the view's own coordinates): its content changed there alone.
    void setNeedsDisplayInRect(const Rect& rect);

    // Where a view is drawn on the canvas: its bounds in canvas pixels and pixels per point.
    struct DrawContext {
        Rect rect;
        double scaleX = 1;
        double scaleY = 1;
        float alpha = 1;
    };
    // Draws this view and its subviews; `originPx` is where the superview's bounds origin lies.
    void render(Canvas& canvas, Point originPx, double scaleX, double scaleY, float alpha) const;

protected:
    // The view's own content, above its background and below its subviews.
    virtual void drawContent(Canvas& canvas, const DrawContext& context) const;
    virtual void didMoveToSuperview() { }
    // Called on the view and its whole subtree when it enters or leaves a window.
    virtual void didMoveToWindow() { }
    // Where `size` sits inside `area` under the content mode.
    Rect contentRect(const Rect& area, Size size) const;
    // The area (in the view's own coordinates) that drawContent may paint, besides the bounds: the window
    // redraws that much when the view changes. A view that draws outside its bounds says so here.
    virtual Rect drawingBounds() const { return bounds(); }

private:
    friend class ViewController;
    friend class Window;
    // Where the view lands on the canvas, given where its superview's bounds origin lies.
    DrawContext placement(Point originPx, double scaleX, double scaleY, float alpha) const;
    // The canvas pixels the view's own drawing may touch at that placement.
    Rect drawnRect(const DrawContext& context) const;
    // Works out which canvas pixels the view and its subviews cover now (within `clipPx`), adds to
    // `damage` what changed since the last pass (where a changed view was and where it is), and keeps
    // the answer for the next pass.
    Rect updateDrawnArea(Point originPx, double scaleX, double scaleY, const Rect& clipPx, std::vector<Rect>& damage);
    void detachChild(View* child);
    void notifyWindowChanged();
    Point offsetInRoot() const;

    Rect m_frame;
    Point m_boundsOrigin;
    Transform m_transform;
    bool m_hidden = false;
    float m_alpha = 1;
    Color m_backgroundColor = Color::clear();
    bool m_opaque = true;
    bool m_clipsToBounds = false;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    int m_tag = 0;
    bool m_userInteraction = true;
    bool m_multipleTouch = false;
    bool m_exclusiveTouch = false;
    Layer m_layer;
    View* m_superview = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
    Responder* m_touchOwner = nullptr;
    ViewController* m_controller = nullptr;
    // Damage tracking: the pixels covered at the last pass, and what changed since.
    Rect m_drawnArea;
    Rect m_changedRect;
    bool m_needsDisplay = false;
};

} // namespace platform
