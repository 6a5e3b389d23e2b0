#include "Platform/UI/EventPump.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Window.h"

#include <SDL.h>

namespace platform {

EventPump::EventPump(Window& window, Handlers handlers) : m_window(window), m_handlers(std::move(handlers))
{
    RunLoop::main().addPump(this, [this] { poll(); });
}

EventPump::~EventPump() { RunLoop::main().removePumps(this); }

void EventPump::poll()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            if (m_handlers.quit)
                m_handlers.quit();
            break;
        case SDL_WINDOWEVENT:
            if (m_handlers.focusChanged) {
                switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    m_handlers.focusChanged(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    m_handlers.focusChanged(false);
                    break;
                default:
                    break;
                }
            }
            m_window.handleEvent(event);
            break;
        default:
            m_window.handleEvent(event);
            break;
        }
    }
}

} // namespace platform
