/*
 * Keeps the window's picture in a canvas the size of the screen and, when video and a window are
 * available, passes it to a WindowPresenter; otherwise it draws offscreen only. Changes come in as
 * pixel damage or as requests to present everything, and scheduleRedraw posts a single
 * displayIfNeeded on the main run loop, no sooner than a sixtieth of a second after the last
 * present. displayIfNeeded repaints only the merged damage rectangles and hands them to the
 * presenter. SDL input is mapped through the letterboxed canvas area into screen points and sent
 * to touch input, with the left mouse button acting as one more contact; other events go to key
 * input. Snapshots and text surveys render into fresh canvases and leave the presented one alone.
 */
#include "Platform/UI/Window.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextSurvey.h"
#include "Platform/UI/WindowPresenter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Set by makeKeyAndVisible and cleared by the destructor of the window it points to.
Window* g_keyWindow = nullptr;
// The single contact key used for the mouse, so its down, move and up events pair up.
constexpr uint64_t kMouseKey = ~uint64_t(0);
constexpr double kMinFrameInterval = 1.0 / 60;
// Pending redraws are posted under this name so they can be cancelled as a group.
const char* const kRedrawCall = "redraw";

// The damage as a few rectangles on whole pixels inside the canvas: neighbours that one rectangle covers
// for little more are merged, and past a handful everything becomes their bounding box.
std::vector<Rect> simplifiedDamage(const std::vector<Rect>& damage, const Rect& whole)
{
    constexpr double kMergeSlack = 4096; // pixels a merge may add
    constexpr size_t kMaxRects = 8;
    std::vector<Rect> rects;
    for (const Rect& d : damage) {
        // Each rectangle is made integral, clipped to the canvas, and dropped if it ends up empty.
        Rect r = d.integral().intersection(whole);
        if (!r.isEmpty())
            rects.push_back(r);
    }
    auto area = [](const Rect& r) { return r.width() * r.height(); };
    // Two rectangles merge when their union adds at most 4096 pixels: 100x100 squares at x 0 and x
    // 100 give a union of 20000 against 24096, so they merge, while squares at x 0 and x 200 give
    // 30000 and stay separate. After each merge the scan starts over, because the larger rectangle
    // may now absorb others.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                Rect u = rects[i].unionWith(rects[j]);
                if (area(u) <= area(rects[i]) + area(rects[j]) + kMergeSlack) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
    }
    if (rects.size() > kMaxRects) {
        Rect all;
        for (const Rect& r : rects)
            all = all.unionWith(r);
        rects.assign(1, all);
    }
    return rects;
}

// Folds the touch device and finger ids into a single 64-bit contact key.
uint64_t fingerKey(SDL_TouchID touch, SDL_FingerID finger)
{
    return (static_cast<uint64_t>(touch) << 32) ^ static_cast<uint64_t>(finger) ^ 0x5a5a000000000000ull;
}
} // namespace

Window::Window(bool offscreen)
    : View(Screen::main().bounds())
    , m_touchInput(*this)
    , m_keyInput(*this)
{
    const Screen& screen = Screen::main();
    m_canvas = std::make_unique<Canvas>(screen.pixelWidth(), screen.pixelHeight());
    // The canvas and the first redraw come before any SDL call, so an offscreen window still
    // draws.
    scheduleRedraw();
    if (offscreen)
        return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("Window: no video (%s); drawing offscreen", SDL_GetError());
        return;
    }
    int w = screen.pixelWidth(), h = screen.pixelHeight();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // The window shrinks evenly to fit the usable display and never grows: a 1536x2048 canvas
        // on 1920x1040 gives f = 0.5078 and a 780x1040 window. The canvas keeps its full size.
        double f = std::min({1.0, double(usable.w) / w, double(usable.h) / h});
        w = std::max(1, static_cast<int>(w * f));
        h = std::max(1, static_cast<int>(h * f));
    }
    // The way to the screen is settled before the window exists (see WindowPresenter).
    bool gpu = WindowPresenter::gpuLikely();
    m_sdlWindow = SDL_CreateWindow("Tavrin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
        SDL_WINDOW_RESIZABLE);
    if (!m_sdlWindow) {
        log("Window: cannot open a window (%s); drawing offscreen", SDL_GetError());
        return;
    }
    m_presenter = WindowPresenter::create(m_sdlWindow, gpu, screen.pixelWidth(), screen.pixelHeight());
}

Window::~Window()
{
    // Cancels run-loop calls posted for this window so that none run after it is gone, and drops
    // the presenter before the SDL window it was made for.
    RunLoop::main().cancelAll(this);
    if (g_keyWindow == this)
        g_keyWindow = nullptr;
    m_presenter.reset();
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

void Window::bringToFront()
{
    if (!m_sdlWindow)
        return;
    if (SDL_GetWindowFlags(m_sdlWindow) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(m_sdlWindow);
    SDL_ShowWindow(m_sdlWindow);
    SDL_RaiseWindow(m_sdlWindow);
}

Point Window::rootOrigin() const
{
    // The window is the root: its frame sits at the canvas origin.
    double scale = Screen::main().scale();
    // A frame at (10,20) with scale 2 gives (-20,-40), putting the frame's corner at canvas pixel
    // (0,0).
    return Point{-frame().minX() * scale, -frame().minY() * scale};
}

void Window::renderInto(Canvas& canvas) const
{
    canvas.resetClip();
    canvas.clear(Color::black());
    double scale = Screen::main().scale();
    render(canvas, rootOrigin(), scale, scale, 1.0f);
}

std::shared_ptr<Image> Window::snapshot() const
{
    const Screen& screen = Screen::main();
    Canvas canvas(screen.pixelWidth(), screen.pixelHeight());
    renderInto(canvas);
    return canvas.makeImage(screen.scale());
}

bool Window::saveScreenshot(const std::string& path, std::string* reason) const
{
    auto image = snapshot();
    if (!image) {
        if (reason)
            *reason = "the screen could not be drawn";
        return false;
    }
    return image->writePng(path, reason);
}

bool Window::saveTextSurvey(const std::string& base, std::string* reason) const
{
    const Screen& screen = Screen::main();
    // The page is rendered twice, once with a survey that keeps text and once with one that leaves
    // it out. The lines come from the first survey.
    TextSurvey shown(true), behind(false);
    Canvas withText(screen.pixelWidth(), screen.pixelHeight()), withoutText(screen.pixelWidth(), screen.pixelHeight());
    withText.setTextSurvey(&shown);
    withoutText.setTextSurvey(&behind);
    renderInto(withText);
    renderInto(withoutText);
    Value::Array lines;
    for (const TextSurvey::Line& line : shown.lines()) {
        const Rect& b = line.box;
        const Color& c = line.color;
        lines.push_back(
            Value::Dictionary{{"text", line.text}, {"box", Value::Array{b.minX(), b.minY(), b.width(), b.height()}},
                {"color", Value::Array{double(c.red), double(c.green), double(c.blue), double(c.alpha)}}});
    }
    Value survey = Value::Dictionary{{"scale", screen.scale()}, {"lines", std::move(lines)}};
    // Writes base.png, base-behind.png and base.json in order; the chain stops at the first
    // failure, and reason describes that step.
    return withText.makeImage(screen.scale())->writePng(base + ".png", reason)
        && withoutText.makeImage(screen.scale())->writePng(base + "-behind.png", reason)
        && Json::write(base + ".json", survey, true, reason);
}

void Window::scheduleRedraw()
{
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    // The first redraw runs at once. After that it waits for the rest of the frame interval: last
    // present at 10.000 and now 10.005 gives a delay of about 0.0117 s.
    double delay = m_lastPresent < 0 ? 0 : std::max(0.0, m_lastPresent + kMinFrameInterval - Clock::monotonic());
    RunLoop::main().performAfter(this, kRedrawCall, delay, [this] { displayIfNeeded(); });
}

void Window::addDamage(const Rect& pixelRect)
{
    if (pixelRect.isEmpty())
        return;
    m_damage.push_back(pixelRect);
    scheduleRedraw();
}

void Window::displayIfNeeded()
{
    m_redrawPending = false;
    // Cancelling here covers the case where this was called directly while a posted call was still
    // pending.
    RunLoop::main().cancelPrevious(this, kRedrawCall);
    const Screen& screen = Screen::main();
    // A change in the screen's pixel size replaces the canvas and forces a full repaint and a full
    // present.
    if (!m_canvas || m_canvas->width() != screen.pixelWidth() || m_canvas->height() != screen.pixelHeight()) {
        m_canvas = std::make_unique<Canvas>(screen.pixelWidth(), screen.pixelHeight());
        m_compositeAll = m_presentAll = true;
    }
    const Rect whole(0, 0, m_canvas->width(), m_canvas->height());
    const double scale = screen.scale();
    std::vector<Rect> damage = std::move(m_damage);
    // A moved-from vector's contents are unspecified, so it is cleared explicitly; damage added
    // while drawing starts a new list.
    m_damage.clear();
    // Always walked, so that every view knows where it was drawn when it next changes.
    updateDrawnArea(rootOrigin(), scale, scale, whole, damage);
    if (m_compositeAll)
        damage.assign(1, whole);
    std::vector<Rect> rects = simplifiedDamage(damage, whole);
    // With nothing damaged and no full present requested, it returns without counting a frame or
    // moving the frame timer.
    if (rects.empty() && !m_presentAll)
        return;
    // Each rectangle is cleared to black and the whole tree is rendered inside its clip.
    for (const Rect& r : rects) {
        m_canvas->setClip(r);
        m_canvas->fillRect(r, Color::black());
        render(*m_canvas, rootOrigin(), scale, scale, 1.0f);
    }
    m_canvas->resetClip();
    m_compositeAll = false;
    m_lastPresent = Clock::monotonic();
    ++m_presented;
    // Records the whole canvas when a full present was requested, otherwise only the repainted
    // rectangles.
    m_lastPresented = m_presentAll ? std::vector<Rect>{whole} : rects;
    if (m_presenter)
        m_presenter->present(*m_canvas, m_lastPresented, m_presentAll);
    m_presentAll = false;
}

std::shared_ptr<Image> Window::presentedImage() const
{
    return m_canvas ? m_canvas->makeImage(Screen::main().scale()) : nullptr;
}

std::string Window::presentationPath() const { return m_presenter ? m_presenter->name() : "offscreen"; }

Window::Letterbox Window::letterbox() const
{
    Letterbox box;
    if (!m_sdlWindow || !m_canvas)
        return box;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_sdlWindow, &ww, &wh);
    // The canvas is fitted inside the window and centred: an 800x600 window and a 1536x2048 canvas
    // give f = 0.293, a 450x600 picture at x 175, with bars at the sides.
    double f = std::min(double(ww) / m_canvas->width(), double(wh) / m_canvas->height());
    box.w = std::max(1, static_cast<int>(m_canvas->width() * f));
    box.h = std::max(1, static_cast<int>(m_canvas->height() * f));
    box.x = (ww - box.w) / 2;
    box.y = (wh - box.h) / 2;
    return box;
}

bool Window::pointFromWindowPixels(double x, double y, Point& out) const
{
    Letterbox box = letterbox();
    if (box.w <= 0 || box.h <= 0)
        return false;
    Size size = Screen::main().size();
    // out is always written, even outside the picture; the return value says whether the point
    // fell inside. At x 400 with the box at 175 and 450 wide and a screen 768 points wide, the
    // result is 384.
    out = {(x - box.x) * size.width / box.w, (y - box.y) * size.height / box.h};
    return x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h;
}

void Window::handleEvent(const SDL_Event& event)
{
    Point p;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Losing focus cancels every open contact, so no press is left hanging.
            m_touchInput.cancelAll();
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // The picture is unchanged; it only has to be shown again (rescaled, with its bars).
            m_presentAll = true;
            scheduleRedraw();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Mouse events SDL makes from touches are skipped, because the finger events already
        // report them.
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
    // Offscreen, fractions are multiplied straight into screen points and always count as inside.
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
        // Only a press has to start inside the picture. Moves and releases go through wherever
        // they land, so a drag that leaves the picture still ends.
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
        // All other events, keyboard ones among them, go to key input.
        m_keyInput.handleEvent(event);
        break;
    }
}

} // namespace platform
