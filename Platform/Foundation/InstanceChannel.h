#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class RunLoop;

// How a later start reaches the app already running with the same home: a Unix socket in the abstract namespace,
// named from a digest of the home, so that a home of any length fits the socket name and nothing is left on disk.
// The listener hears only processes of its own user, and a later start talks only to a listener of its own user
// (both check the peer's credentials). One exchange: the later start sends its launch address (possibly empty)
// and ends its side; the listener answers "ok" once it has it.
class InstanceChannel {
public:
    // Longer addresses are refused.
    static constexpr size_t kMaxAddress = 64 * 1024;
    using Handler = std::function<void(const std::string& address)>;

    // Listens for later starts with `home` on a thread of its own; every address heard goes to `handler` on
    // `loop`. Null with `error` when the socket cannot be made (its name taken, say).
    static std::unique_ptr<InstanceChannel> listen(const std::string& home, RunLoop& loop, Handler handler,
        std::string& error);
    // Stops listening; waits for the thread.
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // A later start: hands `address` to the app listening for `home`. Waits up to `timeoutSeconds` in all for a
    // listener (the running app may be starting up) and for its answer. False with `error` when none took it.
    static bool send(const std::string& home, const std::string& address, double timeoutSeconds, std::string& error);

    // The socket's name in the abstract namespace (without its leading NUL byte).
    static std::string nameFor(const std::string& home);

private:
    InstanceChannel(int listenFd, int wakeFd, RunLoop& loop, Handler handler);
    void serve();
    void answer(int connection);

    int m_listenFd;
    int m_wakeFd;
    RunLoop& m_loop;
    const Handler m_handler;
    std::thread m_thread;
};

} // namespace platform
