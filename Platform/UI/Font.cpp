#include "Platform/UI/Font.h"

#include "Platform/Foundation/Log.h"

#include <SDL_ttf.h>

#include <cmath>
#include <map>
#include <mutex>

namespace platform {

namespace {
constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The fonts opened so far, by face and pixel size. SDL_ttf is not thread-safe: every use goes through the lock.
// The fonts are closed when the process ends, so that nothing opened here outlives it.
class FontCache {
public:
    static FontCache& shared()
    {
        static FontCache cache;
        return cache;
    }
    ~FontCache()
    {
        std::lock_guard lock(mutex);
        for (auto& [key, font] : m_fonts)
            if (font)
                TTF_CloseFont(font);
        m_fonts.clear();
        if (m_started)
            TTF_Quit();
    }

    std::mutex mutex;

    // Call with the lock held.
    TTF_Font* fontFor(bool bold, int pixelSize)
    {
        if (!m_tried) {
            m_tried = true;
            m_started = TTF_Init() == 0;
            if (!m_started)
                log("Font: cannot start the font renderer: %s", TTF_GetError());
        }
        auto key = std::make_pair(bold, pixelSize);
        auto it = m_fonts.find(key);
        if (it != m_fonts.end())
            return it->second;
        TTF_Font* font = TTF_OpenFont(bold ? kBoldPath : kRegularPath, pixelSize);
        if (!font)
            log("Font: cannot open %s: %s", bold ? kBoldPath : kRegularPath, TTF_GetError());
        m_fonts[key] = font;
        return font;
    }

private:
    FontCache() = default;
    bool m_tried = false;
    bool m_started = false;
    std::map<std::pair<bool, int>, TTF_Font*> m_fonts;
};
} // namespace

Font::Rendered Font::render(const std::string& text, double pixelsPerPoint) const
{
    Rendered out;
    int pixelSize = std::max(1, static_cast<int>(std::lround(m_size * pixelsPerPoint)));
    FontCache& cache = FontCache::shared();
    std::lock_guard lock(cache.mutex);
    TTF_Font* font = cache.fontFor(m_bold, pixelSize);
    if (!font)
        return out;
    out.height = TTF_FontHeight(font);
    if (text.empty())
        return out;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface)
        return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba)
        return out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.mask.resize(static_cast<size_t>(rgba->w) * rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            out.mask[static_cast<size_t>(y) * rgba->w + x] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

Size Font::measure(const std::string& text, double pixelsPerPoint) const
{
    if (!(pixelsPerPoint > 0))
        pixelsPerPoint = 1;
    Size s = measure(text, static_cast<int>(std::lround(m_size * pixelsPerPoint)));
    return {s.width / pixelsPerPoint, s.height / pixelsPerPoint};
}

Size Font::measure(const std::string& text) const { return measure(text, static_cast<int>(std::lround(m_size))); }

Size Font::measure(const std::string& text, int pixelSize) const
{
    pixelSize = std::max(1, pixelSize);
    FontCache& cache = FontCache::shared();
    std::lock_guard lock(cache.mutex);
    TTF_Font* font = cache.fontFor(m_bold, pixelSize);
    if (!font)
        return {};
    int w = 0, h = TTF_FontHeight(font);
    if (!text.empty())
        TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return {static_cast<double>(w), static_cast<double>(h)};
}

} // namespace platform
