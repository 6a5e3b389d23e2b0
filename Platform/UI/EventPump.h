#pragma once

#include <functional>

namespace platform {

class Window;

// Polls SDL's event queue on every turn of the main run loop: input and window events go to the
// window, the close request and focus changes to the handlers.
class EventPump {
public:
    struct Handlers {
        std::function<void()> quit;
        // The window gained (true) or lost (false) the input focus, or was minimised (false).
        std::function<void(bool)> focusChanged;
    };

    EventPump(Window& window, Handlers handlers);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // One pass over the queued events (the run loop calls it).
    void poll();

private:
    Window& m_window;
    Handlers m_handlers;
};

} // namespace platform
