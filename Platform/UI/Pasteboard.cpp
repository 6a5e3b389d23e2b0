#include "Platform/UI/Pasteboard.h"

#include <SDL.h>

namespace platform {

Pasteboard& Pasteboard::general()
{
    static Pasteboard board;
    return board;
}

std::string Pasteboard::string() const
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return m_local;
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void Pasteboard::setString(const std::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetClipboardText(text.c_str());
    else
        m_local = text;
}

} // namespace platform
