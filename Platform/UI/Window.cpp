#include "Platform/UI/Window.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Screen.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
Window* g_keyWindow = nullptr;
constexpr uint64_t kMouseKey = ~uint64_t(0);
constexpr double kMinFrameInterval = 1.0 / 60;

uint64_t fingerKey(SDL_TouchID touch, SDL_FingerID finger)
{
    return (static_cast<uint64_t>(touch) << 32) ^ static_cast<uint64_t>(finger) ^ 0x5a5a000000000000ull;
}
} // namespace

Window::Window(bool offscreen) : View(Screen::main().bounds()), m_touchInput(*this), m_keyInput(*this)
{
    if (offscreen)
        return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("Window: no video (%s); drawing offscreen", SDL_GetError());
        return;
    }
    const Screen& screen = Screen::main();
    int w = screen.pixelWidth(), h = screen.pixelHeight();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        double f = std::min({1.0, double(usable.w) / w, double(usable.h) / h});
        w = std::max(1, static_cast<int>(w * f));
        h = std::max(1, static_cast<int>(h * f));
    }
    m_sdlWindow = SDL_CreateWindow("Tavrin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (!m_sdlWindow) {
        log("Window: cannot open a window (%s); drawing offscreen", SDL_GetError());
        return;
    }
    m_canvas = std::make_unique<Canvas>(screen.pixelWidth(), screen.pixelHeight());
    scheduleRedraw();
}

Window::~Window()
{
    RunLoop::main().cancelAll(this);
    if (g_keyWindow == this)
        g_keyWindow = nullptr;
    if (m_sdlWindow)
        SDL_DestroyWindow(m_sdlWindow);
}

Window* Window::keyWindow() { return g_keyWindow; }

void Window::makeKeyAndVisible()
{
    g_keyWindow = this;
    if (m_sdlWindow)
        SDL_ShowWindow(m_sdlWindow);
    scheduleRedraw();
}

void Window::renderInto(Canvas& canvas) const
{
    canvas.resetClip();
    canvas.clear(Color::black());
    double scale = Screen::main().scale();
    // The window is the root: its frame sits at the canvas origin.
    render(canvas, Point{-frame().minX() * scale, -frame().minY() * scale}, scale, scale, 1.0f);
}

std::shared_ptr<Image> Window::snapshot() const
{
    const Screen& screen = Screen::main();
    Canvas canvas(screen.pixelWidth(), screen.pixelHeight());
    renderInto(canvas);
    return canvas.makeImage(screen.scale());
}

bool Window::saveScreenshot(const std::string& path) const
{
    auto image = snapshot();
    return image && image->writePng(path);
}

void Window::scheduleRedraw()
{
    if (!m_sdlWindow || m_redrawPending)
        return;
    m_redrawPending = true;
    double delay = m_lastPresent < 0 ? 0 : std::max(0.0, m_lastPresent + kMinFrameInterval - Clock::monotonic());
    RunLoop::main().performAfter(this, "redraw", delay, [this] { present(); });
}

Window::Letterbox Window::letterbox() const
{
    Letterbox box;
    if (!m_sdlWindow || !m_canvas)
        return box;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_sdlWindow, &ww, &wh);
    double f = std::min(double(ww) / m_canvas->width(), double(wh) / m_canvas->height());
    box.w = std::max(1, static_cast<int>(m_canvas->width() * f));
    box.h = std::max(1, static_cast<int>(m_canvas->height() * f));
    box.x = (ww - box.w) / 2;
    box.y = (wh - box.h) / 2;
    return box;
}

void Window::present()
{
    m_redrawPending = false;
    m_lastPresent = Clock::monotonic();
    if (!m_sdlWindow)
        return;
    renderInto(*m_canvas);
    SDL_Surface* target = SDL_GetWindowSurface(m_sdlWindow);
    if (!target)
        return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(m_canvas->data(), m_canvas->width(), m_canvas->height(), 32,
        m_canvas->width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!source)
        return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    Letterbox box = letterbox();
    SDL_Rect dest{box.x, box.y, box.w, box.h};
    SDL_BlitScaled(source, nullptr, target, &dest);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(m_sdlWindow);
    ++m_presented;
}

bool Window::pointFromWindowPixels(double x, double y, Point& out) const
{
    Letterbox box = letterbox();
    if (box.w <= 0 || box.h <= 0)
        return false;
    Size size = Screen::main().size();
    out = {(x - box.x) * size.width / box.w, (y - box.y) * size.height / box.h};
    return x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h;
}

void Window::handleEvent(const SDL_Event& event)
{
    Point p;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            m_touchInput.cancelAll();
        m_redrawPending = false;
        RunLoop::main().cancelPrevious(this, "redraw");
        scheduleRedraw();
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT
            && pointFromWindowPixels(event.button.x, event.button.y, p))
            m_touchInput.contactDown(kMouseKey, p);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && (event.motion.state & SDL_BUTTON_LMASK)) {
            pointFromWindowPixels(event.motion.x, event.motion.y, p);
            m_touchInput.contactMoved(kMouseKey, p);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
            pointFromWindowPixels(event.button.x, event.button.y, p);
            m_touchInput.contactUp(kMouseKey, p);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window's size.
        int ww = 0, wh = 0;
        if (m_sdlWindow) {
            SDL_GetWindowSize(m_sdlWindow, &ww, &wh);
        } else {
            ww = Screen::main().pixelWidth();
            wh = Screen::main().pixelHeight();
        }
        double x = event.tfinger.x * ww, y = event.tfinger.y * wh;
        bool inside = m_sdlWindow ? pointFromWindowPixels(x, y, p) : true;
        if (!m_sdlWindow) {
            Size size = Screen::main().size();
            p = {event.tfinger.x * size.width, event.tfinger.y * size.height};
        }
        uint64_t key = fingerKey(event.tfinger.touchId, event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN) {
            if (inside)
                m_touchInput.contactDown(key, p);
        } else if (event.type == SDL_FINGERMOTION) {
            m_touchInput.contactMoved(key, p);
        } else {
            m_touchInput.contactUp(key, p);
        }
        break;
    }
    default:
        m_keyInput.handleEvent(event);
        break;
    }
}

} // namespace platform
