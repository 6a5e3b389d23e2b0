#pragma once

#include "Platform/UI/Image.h"
#include "Platform/UI/KeyInput.h"
#include "Platform/UI/TouchInput.h"
#include "Platform/UI/View.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform {

class Canvas;
class WindowPresenter;

// The root of the view tree, as large as the screen. It composites the tree into a CPU canvas of the
// screen's pixel size and presents it: on screen in an SDL window scaled to fit (keeping its aspect),
// offscreen into memory. Only what changed is redone: a changed view marks where it was and where it
// is, and after a change (at most 60 times a second, from the run loop) just those rectangles are
// recomposited and presented. Make it with std::make_shared.
class Window : public View {
public:
    explicit Window(bool offscreen);
    ~Window() override;

    // The window that takes input (the last one made key and visible).
    static Window* keyWindow();
    void makeKeyAndVisible();
    // Shows the window over the others (restored when minimised); offscreen, nothing.
    void bringToFront();

    bool isOffscreen() const { return m_sdlWindow == nullptr; }
    TouchInput& touchInput() { return m_touchInput; }
    KeyInput& keyInput() { return m_keyInput; }

    // The whole tree drawn now, at the screen's pixel size, opaque (black where nothing is drawn).
    std::shared_ptr<Image> snapshot() const;
    // Each save is false when a file was not written, with `reason`, when given, saying why in words.
    bool saveScreenshot(const std::string& path, std::string* reason = nullptr) const;
    // The screen's texts as they read now: BASE.png the screen, BASE-behind.png the same without its texts,
    // BASE.json every line of text drawn ("lines": each with its "text", its "box" in pixels and its
    // "color" as red, green, blue, alpha from 0 to 1) and the screen's "scale".
    bool saveTextSurvey(const std::string& base, std::string* reason = nullptr) const;

    // Mouse, finger, keyboard and window events of the SDL window.
    void handleEvent(const SDL_Event& event);
    // Maps SDL window pixels to screen points; false in the bars around the scaled screen.
    bool pointFromWindowPixels(double x, double y, Point& out) const;
    // Asks for a redraw soon (views call it through setNeedsDisplay).
    void scheduleRedraw();
    // Composites what changed since the last time and presents it, now.
    void displayIfNeeded();
    // Adds canvas pixels to redraw at the next display (views call it for what they stop covering).
    void addDamage(const Rect& pixelRect);
    // How many frames have been presented.
    int presentedFrames() const { return m_presented; }
    // The canvas rectangles (pixels) the last present updated.
    const std::vector<Rect>& lastPresentedRects() const { return m_lastPresented; }
    // What the screen shows now: the composited canvas as last presented.
    std::shared_ptr<Image> presentedImage() const;
    // How the window reaches the screen ("offscreen", "surface" or "renderer").
    std::string presentationPath() const;

private:
    void renderInto(Canvas& canvas) const;
    Point rootOrigin() const;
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
    std::unique_ptr<WindowPresenter> m_presenter;
    std::vector<Rect> m_damage;
    std::vector<Rect> m_lastPresented;
    // The next display composites everything (a new canvas) or shows everything again (an exposed window).
    bool m_compositeAll = true;
    bool m_presentAll = true;
};

} // namespace platform
