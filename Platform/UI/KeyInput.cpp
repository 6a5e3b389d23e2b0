/*
 * Routes keyboard, text and wheel input for one window. SDL events become Key values or text for
 * the focused view, which must be a KeyResponder in this window. Focus is held weakly, and a view
 * that has left the window counts as unfocused. A focus change tells the old responder before the
 * new one and turns SDL text input on or off. Tab cycles through focusable, visible responders in
 * tree order, Escape resigns focus, and wheel steps go to the nearest ScrollView under the pointer
 * that accepts them.
 */
#include "Platform/UI/KeyInput.h"

#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

#include <SDL.h>

#include <functional>
#include <vector>

namespace platform {

namespace {

bool visibleInTree(const View* view)
{
    // A view counts as visible only if it and every ancestor are shown, not fully transparent, and
    // interactive.
    for (const View* v = view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0 || !v->isUserInteractionEnabled())
            return false;
    return true;
}

void setTextInput(bool on)
{
    // SDL's text input calls are made only once the video subsystem is up.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

} // namespace

View* KeyInput::focusedView() const
{
    auto view = m_focused.lock();
    // The view is still alive but no longer in this window, so the stale focus is dropped here.
    if (view && view->window() != &m_window) {
        m_focused.reset();
        return nullptr;
    }
    return view.get();
}

KeyResponder* KeyInput::focusedResponder() const { return dynamic_cast<KeyResponder*>(focusedView()); }

bool KeyInput::focus(View& view)
{
    auto* responder = dynamic_cast<KeyResponder*>(&view);
    if (!responder || view.window() != &m_window)
        return false;
    View* old = focusedView();
    if (old == &view)
        return true;
    // These references keep both views alive through focusChanged callbacks that may remove them.
    // A view that no shared_ptr owns locks to null, and then nothing stays focused and the call
    // returns false.
    std::shared_ptr<View> keepOld = old ? old->weak_from_this().lock() : nullptr;
    std::shared_ptr<View> keepNew = view.weak_from_this().lock();
    m_focused = keepNew;
    // The focus has already moved when the old responder is told, so its callback sees the new
    // state.
    if (auto* before = dynamic_cast<KeyResponder*>(old))
        before->focusChanged(false);
    // The old view's callback may have moved the focus on already.
    if (focusedView() == &view) {
        setTextInput(true);
        responder->focusChanged(true);
    }
    // False when a callback has moved the focus elsewhere.
    return focusedView() == &view;
}

void KeyInput::resign(View& view)
{
    if (focusedView() != &view)
        return;
    // Focus is cleared and text input stopped before the callback runs; the reference keeps the
    // view alive through that callback.
    std::shared_ptr<View> keep = view.weak_from_this().lock();
    m_focused.reset();
    setTextInput(false);
    if (auto* responder = dynamic_cast<KeyResponder*>(&view))
        responder->focusChanged(false);
}

bool KeyInput::becomeFirstResponder(View& view)
{
    Window* window = view.window();
    auto* responder = dynamic_cast<KeyResponder*>(&view);
    // acceptsFocus is checked here; focus() itself checks only the type and the window.
    return window && responder && responder->acceptsFocus() && window->keyInput().focus(view);
}

void KeyInput::resignFirstResponder(View& view)
{
    // A view outside any window holds no focus here, but its responder is still told that it has
    // none.
    if (Window* window = view.window())
        window->keyInput().resign(view);
    else if (auto* responder = dynamic_cast<KeyResponder*>(&view))
        responder->focusChanged(false);
}

bool KeyInput::isFirstResponder(const View& view)
{
    Window* window = view.window();
    return window && window->keyInput().focusedView() == &view;
}

void KeyInput::insertText(const std::string& text)
{
    if (KeyResponder* responder = focusedResponder())
        responder->insertText(text);
}

void KeyInput::keyDown(Key key)
{
    View* view = focusedView();
    if (!view)
        return;
    // Tab and Escape are consumed here and never reach the responder.
    if (key == Key::Tab) {
        focusNext();
        return;
    }
    if (key == Key::Escape) {
        resign(*view);
        return;
    }
    std::shared_ptr<View> keep = view->weak_from_this().lock();
    if (auto* responder = dynamic_cast<KeyResponder*>(view))
        responder->keyDown(key);
}

bool KeyInput::focusNext()
{
    std::vector<View*> order;
    std::function<void(View*)> walk = [&](View* v) {
        auto* responder = dynamic_cast<KeyResponder*>(v);
        if (responder && responder->acceptsFocus() && visibleInTree(v))
            order.push_back(v);
        for (const auto& child : v->subviews())
            walk(child.get());
    };
    walk(&m_window);
    if (order.empty())
        return false;
    View* current = focusedView();
    size_t next = 0;
    // next stays 0 when nothing is focused or the focused view is not in the list. With [a, b, c]
    // and c focused, (2 + 1) % 3 = 0 selects a.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == current)
            next = (i + 1) % order.size();
    return focus(*order[next]);
}

void KeyInput::scroll(Point location, double steps)
{
    if (steps == 0)
        return;
    // Walks up from the view under the pointer; the first ScrollView that accepts the steps ends
    // the walk.
    for (View* v = m_window.hitTest(m_window.convertPointFromWindow(location)); v; v = v->superview())
        if (auto* scrollView = dynamic_cast<ScrollView*>(v); scrollView && scrollView->scrollWheel(steps))
            return;
}

void KeyInput::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_TEXTINPUT:
        insertText(event.text.text);
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = event.key.keysym;
        bool ctrl = (k.mod & KMOD_CTRL) != 0, shift = (k.mod & KMOD_SHIFT) != 0;
        switch (k.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            keyDown(Key::Return);
            break;
        case SDLK_TAB:
            keyDown(Key::Tab);
            break;
        case SDLK_BACKSPACE:
            keyDown(Key::Backspace);
            break;
        case SDLK_DELETE:
            keyDown(Key::Delete);
            break;
        case SDLK_ESCAPE:
            keyDown(Key::Escape);
            break;
        case SDLK_LEFT:
            keyDown(Key::Left);
            break;
        case SDLK_RIGHT:
            keyDown(Key::Right);
            break;
        case SDLK_HOME:
            keyDown(Key::Home);
            break;
        case SDLK_END:
            keyDown(Key::End);
            break;
        // Without its modifier, v or Insert does nothing here; typed characters arrive through
        // SDL_TEXTINPUT.
        case SDLK_v:
            if (ctrl)
                keyDown(Key::Paste);
            break;
        case SDLK_INSERT:
            if (shift)
                keyDown(Key::Paste);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Wheel events that SDL synthesizes from touches are skipped.
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        double steps = event.wheel.preciseY;
        // Negating flipped input gives the steps the same sign for the same physical motion.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        Point p;
        // Dropped when the pixel position does not map to a window point.
        if (m_window.pointFromWindowPixels(event.wheel.mouseX, event.wheel.mouseY, p))
            scroll(p, steps);
        break;
    }
    default:
        break;
    }
}

} // namespace platform
