// Two ways to the screen, chosen by measurement (a tablet-sized window under an X server without a GPU):
// - SDL's default for a window surface is its "texture framebuffer", a GL renderer. On Mesa's software
//   rasteriser the first surface cost 96 MiB of resident memory and 1.6 s or more of start-up, the whole
//   app idled at 132 MiB instead of 53, and every update redraws the whole window. The window's own X11
//   framebuffer (shared memory) cost 3 MiB and 44 ms and sends only the changed rectangles: without a
//   GPU that is the path.
// - With a GPU, a renderer with a streaming texture is fastest: only the changed span goes up to the
//   texture, and the GPU, not the CPU, scales the picture into a resized window.
// The choice is made before the window exists; SDL_FRAMEBUFFER_ACCELERATION, SDL's own switch, overrides it.
#include "Platform/UI/WindowPresenter.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UI/Canvas.h"

#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// Where the canvas sits inside a target of the given size: as large as fits, centred.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

Box fit(int canvasWidth, int canvasHeight, int targetWidth, int targetHeight)
{
    Box box;
    double f = std::min(double(targetWidth) / canvasWidth, double(targetHeight) / canvasHeight);
    box.w = std::max(1, static_cast<int>(canvasWidth * f));
    box.h = std::max(1, static_cast<int>(canvasHeight * f));
    box.x = (targetWidth - box.w) / 2;
    box.y = (targetHeight - box.h) / 2;
    return box;
}

bool switchedOff(const char* value)
{
    return value
        && (std::strcmp(value, "0") == 0 || SDL_strcasecmp(value, "false") == 0
            || SDL_strcasecmp(value, "software") == 0);
}

// How a 32-bit surface keeps its bytes, next to the canvas's RGBA.
enum class Layout { Rgba, Bgra, Other };

Layout layoutOf(Uint32 format)
{
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    if (format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_XBGR8888)
        return Layout::Rgba;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_XRGB8888)
        return Layout::Bgra;
#else
    if (format == SDL_PIXELFORMAT_RGBA8888 || format == SDL_PIXELFORMAT_RGBX8888)
        return Layout::Rgba;
    if (format == SDL_PIXELFORMAT_BGRA8888 || format == SDL_PIXELFORMAT_BGRX8888)
        return Layout::Bgra;
#endif
    return Layout::Other;
}

// RGBA to BGRA, four pixels at a time in plain SSE2-sized vectors.
void swapRedAndBlue(const uint8_t* src, uint8_t* dst, int count)
{
    typedef uint32_t Quad __attribute__((vector_size(16)));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Quad p;
        std::memcpy(&p, src + i * 4, 16);
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        Quad q = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p << 16) & 0xff0000u);
#else
        Quad q = (p & 0x00ff00ffu) | ((p >> 16) & 0xff00u) | ((p << 16) & 0xff000000u);
#endif
        std::memcpy(dst + i * 4, &q, 16);
    }
    for (; i < count; ++i) {
        dst[i * 4] = src[i * 4 + 2];
        dst[i * 4 + 1] = src[i * 4 + 1];
        dst[i * 4 + 2] = src[i * 4];
        dst[i * 4 + 3] = src[i * 4 + 3];
    }
}

// Writes `w` x `h` RGBA pixels (`pitch` bytes a row) at (x, y) of the target surface.
void writePixels(const uint8_t* rgba, int pitch, int w, int h, SDL_Surface* target, int x, int y)
{
    Layout layout = layoutOf(target->format->format);
    if (layout == Layout::Other) {
        SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), w, h, 32, pitch,
            SDL_PIXELFORMAT_RGBA32);
        if (!rows)
            return;
        SDL_SetSurfaceBlendMode(rows, SDL_BLENDMODE_NONE);
        SDL_Rect to{x, y, w, h};
        SDL_BlitSurface(rows, nullptr, target, &to);
        SDL_FreeSurface(rows);
        return;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return;
    for (int j = 0; j < h; ++j) {
        const uint8_t* from = rgba + static_cast<size_t>(j) * pitch;
        uint8_t* to = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(y + j) * target->pitch
            + static_cast<size_t>(x) * 4;
        if (layout == Layout::Rgba)
            std::memcpy(to, from, static_cast<size_t>(w) * 4);
        else
            swapRedAndBlue(from, to, w);
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
}

// The window's own framebuffer: changed rectangles are copied (or scaled with pixman's bilinear
// filter) into it and only they are sent to the display.
class SurfacePresenter : public WindowPresenter {
public:
    explicit SurfacePresenter(SDL_Window* window)
        : m_window(window)
    {
    }

    const char* name() const override { return "surface"; }

    void present(const Canvas& canvas, const std::vector<Rect>& rects, bool everything) override
    {
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (!target || canvas.width() <= 0 || canvas.height() <= 0)
            return;
        if (target != m_target || target->w != m_targetWidth || target->h != m_targetHeight) {
            // A new surface (the window was resized) starts blank.
            m_target = target;
            m_targetWidth = target->w;
            m_targetHeight = target->h;
            everything = true;
        }
        Box box = fit(canvas.width(), canvas.height(), target->w, target->h);
        std::vector<SDL_Rect> updated;
        if (everything) {
            SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
            copy(canvas, Rect(0, 0, canvas.width(), canvas.height()), target, box);
            SDL_UpdateWindowSurface(m_window);
            return;
        }
        for (const Rect& r : rects) {
            SDL_Rect to = copy(canvas, r, target, box);
            if (to.w > 0 && to.h > 0)
                updated.push_back(to);
        }
        if (!updated.empty())
            SDL_UpdateWindowSurfaceRects(m_window, updated.data(), static_cast<int>(updated.size()));
    }

private:
    // Puts the canvas rectangle `r` on the target; answers the target pixels it touched.
    SDL_Rect copy(const Canvas& canvas, const Rect& r, SDL_Surface* target, const Box& box)
    {
        const int cw = canvas.width(), ch = canvas.height();
        if (box.w == cw && box.h == ch) {
            int x = static_cast<int>(r.minX()), y = static_cast<int>(r.minY());
            int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
            writePixels(canvas.data() + (static_cast<size_t>(y) * cw + x) * 4, cw * 4, w, h, target, box.x + x,
                box.y + y);
            return SDL_Rect{box.x + x, box.y + y, w, h};
        }
        // Scaled: the target pixels the rectangle reaches, one more each side for the filter.
        const double fx = double(box.w) / cw, fy = double(box.h) / ch;
        int x0 = std::max(0, static_cast<int>(std::floor(r.minX() * fx)) - 1);
        int y0 = std::max(0, static_cast<int>(std::floor(r.minY() * fy)) - 1);
        int x1 = std::min(box.w, static_cast<int>(std::ceil(r.maxX() * fx)) + 1);
        int y1 = std::min(box.h, static_cast<int>(std::ceil(r.maxY() * fy)) + 1);
        int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0)
            return SDL_Rect{0, 0, 0, 0};
        m_scratch.resize(static_cast<size_t>(w) * h * 4);
        pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8b8g8r8, cw, ch,
            reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(canvas.data())), cw * 4);
        pixman_image_t* scratch = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h,
            reinterpret_cast<uint32_t*>(m_scratch.data()), w * 4);
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / fx), pixman_double_to_fixed(1 / fy));
        pixman_image_set_transform(source, &t);
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, scratch, x0, y0, 0, 0, 0, 0, w, h);
        pixman_image_unref(scratch);
        pixman_image_unref(source);
        writePixels(m_scratch.data(), w * 4, w, h, target, box.x + x0, box.y + y0);
        return SDL_Rect{box.x + x0, box.y + y0, w, h};
    }

    SDL_Window* m_window;
    SDL_Surface* m_target = nullptr;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    std::vector<uint8_t> m_scratch;
};

// A GPU renderer: the changed span goes up to a streaming texture, which the GPU draws scaled.
class RendererPresenter : public WindowPresenter {
public:
    RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture)
        : m_renderer(renderer)
        , m_texture(texture)
    {
    }
    ~RendererPresenter() override
    {
        SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
    }

    const char* name() const override { return "renderer"; }

    void present(const Canvas& canvas, const std::vector<Rect>& rects, bool everything) override
    {
        const int cw = canvas.width(), ch = canvas.height();
        Rect span;
        for (const Rect& r : rects)
            span = span.unionWith(r);
        if (everything)
            span = Rect(0, 0, cw, ch);
        if (!span.isEmpty()) {
            SDL_Rect area{static_cast<int>(span.minX()), static_cast<int>(span.minY()), static_cast<int>(span.width()),
                static_cast<int>(span.height())};
            SDL_UpdateTexture(m_texture, &area, canvas.data() + (static_cast<size_t>(area.y) * cw + area.x) * 4,
                cw * 4);
        }
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
        Box box = fit(cw, ch, ow, oh);
        SDL_Rect to{box.x, box.y, box.w, box.h};
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &to);
        SDL_RenderPresent(m_renderer);
    }

private:
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture;
};

// Whether the renderer draws on the CPU after all (Mesa's llvmpipe, softpipe or swrast).
bool rendersInSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE))
        return true;
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    std::string name = text ? reinterpret_cast<const char*>(text) : "";
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software"})
        if (name.find(soft) != std::string::npos)
            return true;
    return false;
}

} // namespace

bool WindowPresenter::gpuLikely()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))
        return false;
    if (const char* choice = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION))
        return !switchedOff(choice);
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software && *software && std::strcmp(software, "0") != 0)
        return false;
    // Mesa draws on a GPU through a render node; NVIDIA's driver has its own control device.
    for (int node = 128; node < 136; ++node)
        if (access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0)
            return true;
    return access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

std::unique_ptr<WindowPresenter> WindowPresenter::create(SDL_Window* window, bool gpu, int width, int height)
{
    if (gpu) {
        bool chosen = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) != nullptr;
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && !chosen && rendersInSoftware(renderer)) {
            log("Window: the GPU renderer runs in software; using the window's framebuffer");
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        SDL_Texture* texture = renderer
            ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height)
            : nullptr;
        if (texture) {
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            return std::make_unique<RendererPresenter>(renderer, texture);
        }
        if (renderer)
            SDL_DestroyRenderer(renderer);
    }
    // The window surface must be X11's own, not a texture of a GL renderer SDL would make for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return std::make_unique<SurfacePresenter>(window);
}

} // namespace platform
