#pragma once

#include "Platform/UI/Image.h"
#include "Platform/UI/KeyInput.h"
#include "Platform/UI/TouchInput.h"
#include "Platform/UI/View.h"

#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace platform {

class Canvas;

// The root of the view tree, as large as the screen. It draws the tree into a CPU canvas of the
// screen's pixel size; on screen it shows that canvas in an SDL window scaled to fit (keeping its
// aspect), and redraws after a change, at most 60 times a second, from the run loop. Offscreen it has
// no SDL window and draws only when asked for a snapshot. Make it with std::make_shared.
class Window : public View {
public:
    explicit Window(bool offscreen);
    ~Window() override;

    // The window that takes input (the last one made key and visible).
    static Window* keyWindow();
    void makeKeyAndVisible();

    bool isOffscreen() const { return m_sdlWindow == nullptr; }
    TouchInput& touchInput() { return m_touchInput; }
    KeyInput& keyInput() { return m_keyInput; }

    // The whole tree drawn now, at the screen's pixel size, opaque (black where nothing is drawn).
    std::shared_ptr<Image> snapshot() const;
    bool saveScreenshot(const std::string& path) const;

    // Mouse, finger, keyboard and window events of the SDL window.
    void handleEvent(const SDL_Event& event);
    // Maps SDL window pixels to screen points; false in the bars around the scaled screen.
    bool pointFromWindowPixels(double x, double y, Point& out) const;
    // Asks for a redraw soon (views call it through setNeedsDisplay).
    void scheduleRedraw();
    // How many frames have been shown in the SDL window.
    int presentedFrames() const { return m_presented; }

private:
    void present();
    void renderInto(Canvas& canvas) const;
    struct Letterbox {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Letterbox letterbox() const;

    SDL_Window* m_sdlWindow = nullptr;
    TouchInput m_touchInput;
    KeyInput m_keyInput;
    bool m_redrawPending = false;
    double m_lastPresent = -1;
    int m_presented = 0;
    std::unique_ptr<Canvas> m_canvas;
};

} // namespace platform
