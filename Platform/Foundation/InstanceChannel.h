#pragma once

#include "Platform/Foundation/HomeLock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace platform {

class RunLoop;

// How a later start reaches the app already running with the same home: a Unix socket in a folder that only this
// user may enter ($XDG_RUNTIME_DIR/tavrin, else tavrin-<uid> in the temporary folder), named from the identity of
// the home's lock file, so that every path to the home leads to one short socket name. Only the holder of the lock
// listens there, and it removes the socket (and the folder, once empty) when it closes. The listener hears only
// processes of its own user, and a later start talks only to a listener of its own user (both check the peer's
// credentials). One exchange: the later start sends its launch address (possibly empty) and ends its side; the
// listener's loop, once it takes the address, answers "ok" and opens it only when that answer reached the start.
// The start counts an answer only when it came before the start gave up, and the moment it gives up (its deadline
// passes) it stops hearing answers for good: a start that says it was not served never is, and one that says it was
// always is. A start that gave up while it waited in the queue (the app was stopped) has its address dropped
// unopened. A start may instead only ask whether the app is up: it is answered as one that hands over would be, and
// nothing is opened.
class InstanceChannel {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    // Longer addresses are refused.
    static constexpr size_t kMaxAddress = 64 * 1024;
    using Handler = std::function<void(const std::string& address)>;
    // The user a connected peer runs as (none when that cannot be learnt); tests stand in another user with it.
    using PeerUser = std::optional<uid_t> (*)(int fd);
    static std::optional<uid_t> credentialsUser(int fd);

    // Listens for later starts with the home whose lock is `home`, which the caller holds: a socket already there
    // was left by an app that ended without removing it, and is replaced. Every address heard goes to `handler`
    // on `loop`, on a thread of the channel's own. Null with `error` when the socket cannot be made.
    static std::unique_ptr<InstanceChannel> listen(const HomeLock::Identity& home, RunLoop& loop, Handler handler,
        std::string& error, PeerUser peerUser = &credentialsUser);
    // Stops listening at once (an address not yet taken is not answered), removes the socket; waits for the thread.
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // The steps of a later start's exchange at which it may give up: it has connected, or it has sent its message
    // and waits for the answer. A start gives up where its deadline passes; `GiveUp` makes it give up at a step of
    // the caller's choosing instead (tests give up at each step with it).
    enum class Step { Connected, Sent };
    using GiveUp = std::function<bool(Step)>;

    // A later start's one try: hands `address` to the app listening for `home`. False with `error` at once when
    // nothing listens or its queue is full, and when it did not take the address by `deadline`.
    static bool send(const HomeLock::Identity& home, const std::string& address, Deadline deadline, std::string& error,
        PeerUser peerUser = &credentialsUser, const GiveUp& giveUp = {});
    // Whether the app listening for `home` is up: it would have taken an address by `deadline`. Nothing is handed
    // over. False with `error` as for send().
    static bool ask(const HomeLock::Identity& home, Deadline deadline, std::string& error,
        PeerUser peerUser = &credentialsUser);

    // Why no later start could hand `address` (none: a question) to the app listening for `home`, whatever that
    // app does: the address is too long, or the socket's path is (what mends it is said). Empty when one could.
    static std::string obstacle(const HomeLock::Identity& home, const std::optional<std::string>& address);

    // The private folder of this user's channels, and the socket of `home` in it.
    static std::string folder();
    static std::string socketPath(const HomeLock::Identity& home);

private:
    struct Hand;
    InstanceChannel(int listenFd, int wakeFd, std::string path, RunLoop& loop, Handler handler, PeerUser peerUser);
    void serve();
    void answer(int connection);
    // Offers `address` (none: a question, which opens nothing) to the loop until `deadline` or until the channel
    // closes: the loop answers on `connection` and opens the address when the start took the answer.
    void offer(int connection, std::optional<std::string> address, Deadline deadline);
    // One exchange of a later start: `message` sent, the answer awaited. False with `error` when nothing listens or
    // its queue is full, and with no error when the app did not answer before the start gave up.
    static bool exchange(const HomeLock::Identity& home, const std::string& message, Deadline deadline,
        std::string& error, PeerUser peerUser, const GiveUp& giveUp);

    int m_listenFd;
    int m_wakeFd;
    const std::string m_path;
    RunLoop& m_loop;
    const Handler m_handler;
    const PeerUser m_peerUser;
    std::shared_ptr<Hand> m_hand;
    uint64_t m_exchanges = 0;
    std::thread m_thread;
};

} // namespace platform
