#pragma once

#include "Platform/UI/Geometry.h"

#include <memory>
#include <vector>

struct SDL_Window;

namespace platform {

class Canvas;

// Puts the window's composited canvas on the screen, scaled to fit the SDL window with black bars
// around it, updating only the rectangles that changed.
class WindowPresenter {
public:
    // Whether a GPU will draw the window. Asked before the SDL window is made: without one the window's
    // framebuffer must not go through SDL's (software) GL renderer.
    static bool gpuLikely();
    // The presenter for `window`, showing a canvas of `width` x `height` pixels: a GPU renderer when
    // `gpu` (falling back when the renderer turns out to run in software), else the window's surface.
    static std::unique_ptr<WindowPresenter> create(SDL_Window* window, bool gpu, int width, int height);

    virtual ~WindowPresenter() = default;
    // Shows `rects` (canvas pixels) of `canvas`; `everything` shows all of it again, bars included.
    virtual void present(const Canvas& canvas, const std::vector<Rect>& rects, bool everything) = 0;
    virtual const char* name() const = 0;
};

} // namespace platform
