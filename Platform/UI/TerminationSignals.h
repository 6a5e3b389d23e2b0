#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP (the terminal closed, a logout) into a call on the main run loop. The signal
// handler only stores the signal number and writes a byte to a pipe; a small thread blocked on that pipe posts
// check() to the main loop, which wakes it, and the handler set runs there as ordinary code, whenever the loop next
// turns: a signal caught before the loop runs is handled at its first turn. Nothing polls. A signal already ignored
// when this is made stays ignored: whoever started the app (nohup, a script's background job) meant it to go on.
// The previous handlers come back when this goes away.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int)> onSignal = {});
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // What a caught signal does from now on (nothing: it is only noted, and handled by the next handler set).
    void setHandler(std::function<void(int)> onSignal);
    // Handles a caught signal, if any.
    void check();

private:
    // Shared with the calls the watcher posts, which do nothing once this has gone.
    std::shared_ptr<std::function<void(int)>> m_onSignal;
    int m_pipe[2] = {-1, -1};
    std::thread m_watcher;
};

} // namespace platform
