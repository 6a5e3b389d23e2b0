#pragma once

#include "Platform/UI/Geometry.h"

#include <memory>
#include <string>

union SDL_Event;

namespace platform {

class View;
class Window;

// The editing keys a focused text view understands (typed characters come as text).
enum class Key { Return, Tab, Backspace, Delete, Escape, Left, Right, Home, End, Paste };

// A view that takes the keyboard when focused (text fields, text views).
class KeyResponder {
public:
    virtual ~KeyResponder() = default;
    // Whether tab may move the focus here now.
    virtual bool acceptsFocus() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void keyDown(Key key) = 0;
    // The focus arrived (true) or left (false).
    virtual void focusChanged(bool focused) = 0;
};

// The keyboard and the mouse wheel of one window. Text (from SDL's text input, so that any layout
// and input method works) and editing keys go to the focused view; tab moves the focus to the next
// view that accepts it, escape takes it away. A wheel movement scrolls the innermost scroll view
// under the pointer.
class KeyInput {
public:
    explicit KeyInput(Window& window)
        : m_window(window)
    {
    }

    // Gives the keyboard to `view`, a KeyResponder in this window; the view that had it hears first.
    bool focus(View& view);
    // Takes the keyboard from `view` when it has it.
    void resign(View& view);
    // The focused view, or null (also once it has left the window).
    View* focusedView() const;

    void insertText(const std::string& text);
    void keyDown(Key key);
    // Focus to the next view, in the order of the view tree, that accepts it (wrapping around).
    bool focusNext();
    // A wheel movement of `steps` notches at `location` (window points), positive away from the user.
    void scroll(Point location, double steps);

    // What a text view's becomeFirstResponder, resignFirstResponder and isFirstResponder do, on the
    // keyboard of the window the view is in (a view outside a window cannot take the focus).
    static bool becomeFirstResponder(View& view);
    static void resignFirstResponder(View& view);
    static bool isFirstResponder(const View& view);

    // SDL_TEXTINPUT, SDL_KEYDOWN and SDL_MOUSEWHEEL events; others are ignored.
    void handleEvent(const SDL_Event& event);

private:
    KeyResponder* focusedResponder() const;

    Window& m_window;
    mutable std::weak_ptr<View> m_focused;
};

} // namespace platform
