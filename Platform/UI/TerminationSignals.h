#pragma once

#include <functional>

namespace platform {

// Turns SIGINT and SIGTERM into a call on the main run loop. The signal handler only stores the
// signal number in an atomic; a run-loop pump sees it and calls `onSignal` as ordinary code.
// The previous handlers come back when this goes away.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Handles a caught signal, if any (the pump calls it on every turn).
    void check();

private:
    std::function<void(int)> m_onSignal;
};

} // namespace platform
