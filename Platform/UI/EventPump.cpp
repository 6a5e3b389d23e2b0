#include "Platform/UI/EventPump.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

EventPump::EventPump(Window& window, Handlers handlers)
    : m_window(window)
    , m_handlers(std::move(handlers))
{
    m_wakeEvent = SDL_RegisterEvents(1);
    RunLoop::main().addPump(this, [this] { poll(); });
    RunLoop::main().setWaiter(this);
}

EventPump::~EventPump()
{
    RunLoop::main().setWaiter(nullptr);
    RunLoop::main().removePumps(this);
}

void EventPump::poll()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        dispatch(event);
}

void EventPump::waitUntil(double deadline)
{
    if (Clock::isManual()) {
        // Virtual time: take what is queued and move on.
        poll();
        if (deadline >= 0)
            Clock::advanceTo(deadline);
        return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // No display to wait on (it has gone): sleep out the time instead.
        double ms = deadline < 0 ? 100.0 : std::ceil((deadline - Clock::monotonic()) * 1000.0);
        SDL_Delay(static_cast<Uint32>(std::clamp(ms, 0.0, 100.0)));
        return;
    }
    SDL_Event event;
    int got;
    if (deadline < 0) {
        got = SDL_WaitEvent(&event);
    } else {
        // Rounded up, so the loop never wakes just before its timer and spins.
        double ms = std::ceil((deadline - Clock::monotonic()) * 1000.0);
        got = SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp(ms, 0.0, 86400000.0)));
    }
    if (got)
        dispatch(event);
    poll();
}

void EventPump::wake()
{
    if (m_wakeEvent == static_cast<uint32_t>(-1) || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event{};
    event.type = m_wakeEvent;
    SDL_PushEvent(&event);
}

void EventPump::dispatch(const SDL_Event& event)
{
    if (event.type == m_wakeEvent)
        return;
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

} // namespace platform
