#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP (the terminal closed, a logout) into a call on the main run loop. The signal
// handler only stores the signal number and writes a byte to a pipe; a small thread blocked on that pipe posts a
// call to the main loop, which wakes it, and there the handler set runs as ordinary code, whenever the loop next
// turns: a signal caught before the loop runs is handled at its first turn. Nothing polls. A signal already ignored
// when this is made stays ignored: whoever started the app (nohup, a script's background job) meant it to go on.
// When this goes away the signals it caught are ignored from then on, not put back: its owner has quit, and no
// signal may end the process between then and its exit (while the static objects are destroyed). A process has one
// at a time: one made while another is there leaves the signals alone and handles nothing.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // What a caught signal does from now on (nothing: it is only noted, and handled by the next handler set).
    void setHandler(std::function<void(int)> onSignal);
    // Handles a caught signal, if any, now.
    void check();

private:
    // Whether this one has the signals (the first of the process's, or the first made after it went).
    bool m_watching = false;
    // Of SIGINT, SIGTERM and SIGHUP in that order, those this took (they were not ignored).
    bool m_taken[3] = {};
    // Shared with the calls the watcher posts, which do nothing once this has gone.
    std::shared_ptr<std::function<void(int)>> m_onSignal;
    int m_pipe[2] = {-1, -1};
    std::thread m_watcher;
};

} // namespace platform
