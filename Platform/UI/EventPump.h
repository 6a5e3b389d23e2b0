#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <cstdint>
#include <functional>

union SDL_Event;

namespace platform {

class Window;

// The SDL window's events for the main run loop: input and window events go to the window, the close
// request and focus changes to the handlers. It is also the loop's waiter, so the loop sleeps in SDL's
// wait until an event comes or the next timer is due; other threads wake it with an event of its own.
class EventPump : public RunLoopWaiter {
public:
    struct Handlers {
        std::function<void()> quit;
        // The window gained (true) or lost (false) the input focus, or was minimised (false).
        std::function<void(bool)> focusChanged;
    };

    EventPump(Window& window, Handlers handlers);
    ~EventPump() override;
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // One pass over the queued events (the run loop calls it on every turn).
    void poll();

    void waitUntil(double deadline) override;
    void wake() override;

private:
    void dispatch(const SDL_Event& event);

    Window& m_window;
    Handlers m_handlers;
    uint32_t m_wakeEvent = 0;
};

} // namespace platform
