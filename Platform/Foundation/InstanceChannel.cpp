#include "Platform/Foundation/InstanceChannel.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kAnswer[] = "ok\n";
// How long one exchange may take once connected: a peer that stalls must not hold the other side.
constexpr double kExchangeSeconds = 2.0;

using SteadyClock = std::chrono::steady_clock;

// The socket address of `name` in the abstract namespace, and its length.
socklen_t abstractAddress(const std::string& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::geteuid();
}

void setTimeouts(int fd, double seconds)
{
    seconds = std::max(seconds, 0.001);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - double(tv.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Everything the peer sends until it ends its side; nothing when it sends more than `limit` bytes, stalls or fails.
std::optional<std::string> receiveAll(int fd, size_t limit)
{
    std::string received;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return received;
        if (received.size() + size_t(n) > limit)
            return std::nullopt;
        received.append(buffer, size_t(n));
    }
}

} // namespace

std::string InstanceChannel::nameFor(const std::string& home)
{
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(home, ec);
    std::array<uint8_t, 20> digest = Digest::sha1(ec ? home : canonical.string());
    std::string name = "tavrin-" + std::to_string(::geteuid()) + "-";
    char hex[3];
    for (uint8_t byte : digest) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        name += hex;
    }
    return name;
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const std::string& home, RunLoop& loop, Handler handler,
    std::string& error)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return nullptr;
    }
    sockaddr_un address;
    socklen_t length = abstractAddress(nameFor(home), address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        error = "the channel for later starts cannot listen: " + std::string(std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        error = std::string("no event descriptor: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(fd, wake, loop, std::move(handler)));
}

InstanceChannel::InstanceChannel(int listenFd, int wakeFd, RunLoop& loop, Handler handler)
    : m_listenFd(listenFd)
    , m_wakeFd(wakeFd)
    , m_loop(loop)
    , m_handler(std::move(handler))
{
    m_thread = std::thread([this] { serve(); });
}

InstanceChannel::~InstanceChannel()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    ::close(m_listenFd);
    ::close(m_wakeFd);
}

void InstanceChannel::serve()
{
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            log("InstanceChannel: cannot wait for later starts (%s); they are no longer heard", std::strerror(errno));
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        ::close(connection);
    }
}

void InstanceChannel::answer(int connection)
{
    if (!peerIsThisUser(connection)) {
        log("InstanceChannel: refused a connection from another user");
        return;
    }
    setTimeouts(connection, kExchangeSeconds);
    std::optional<std::string> address = receiveAll(connection, kMaxAddress);
    if (!address) {
        log("InstanceChannel: a later start sent no usable address (more than %zu bytes, or it stalled)", kMaxAddress);
        return;
    }
    if (!sendAll(connection, kAnswer, sizeof kAnswer - 1))
        return; // it gave up waiting, and says so itself
    m_loop.post([handler = m_handler, address = std::move(*address)] { handler(address); });
}

bool InstanceChannel::send(const std::string& home, const std::string& address, double timeoutSeconds,
    std::string& error)
{
    if (address.size() > kMaxAddress) {
        error = "the launch address is longer than " + std::to_string(kMaxAddress) + " bytes";
        return false;
    }
    auto deadline = SteadyClock::now()
        + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(timeoutSeconds));
    sockaddr_un where;
    socklen_t length = abstractAddress(nameFor(home), where);
    int fd = -1;
    // The running app listens right after it takes the home: until then, and while its queue is full, try again.
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = std::string("no socket: ") + std::strerror(errno);
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) == 0)
            break;
        int failure = errno;
        ::close(fd);
        bool transient = failure == ECONNREFUSED || failure == EAGAIN || failure == EINTR;
        if (!transient || SteadyClock::now() >= deadline) {
            error = std::string("it does not listen for later starts (") + std::strerror(failure) + ")";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool handed = false;
    if (!peerIsThisUser(fd)) {
        error = "its channel belongs to another user";
    } else {
        setTimeouts(fd,
            std::min(kExchangeSeconds, std::chrono::duration<double>(deadline - SteadyClock::now()).count()));
        std::optional<std::string> reply;
        if (sendAll(fd, address.data(), address.size()) && ::shutdown(fd, SHUT_WR) == 0)
            reply = receiveAll(fd, sizeof kAnswer);
        handed = reply == std::string(kAnswer);
        if (!handed)
            error = "it did not answer";
    }
    ::close(fd);
    return handed;
}

} // namespace platform
