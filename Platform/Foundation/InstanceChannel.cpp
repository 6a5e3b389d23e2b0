#include "Platform/Foundation/InstanceChannel.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <cerrno>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr char kAnswer[] = "ok\n";
// What a start that only asks whether the app is up sends: no address holds a NUL byte (none can come from the
// command line), so nothing it sends is taken for one.
const std::string kQuestion(1, '\0');

// Why a later start reached no app that listens: the app holds the home but has no channel, or takes nothing from it.
// Where this start looked tells apart an app that runs with another runtime folder.
std::string notListening(const std::string& folder)
{
    return "it is not listening in " + folder + " (still starting, ending or stopped)";
}
// How long the listener gives one exchange, from taking the connection to answering it: a later start that
// stalls, or trickles its address, must not hold the channel from the others.
constexpr auto kExchangeTime = std::chrono::seconds(3);
// Times the listener makes its folder again when another app removed it, emptied, just as this one came.
constexpr int kBindAttempts = 3;

using SteadyClock = std::chrono::steady_clock;

bool socketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The setting that names the folder of the channels, whose length the socket's path follows.
const char* folderSetting()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' ? "XDG_RUNTIME_DIR" : "TMPDIR";
}

std::string tooLong(const std::string& path)
{
    return "the channel's socket " + path + " is longer than a socket's path may be ("
        + std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " bytes); a shorter " + folderSetting()
        + ", for the app and its later starts alike, mends it";
}

std::string addressTooLong(size_t size)
{
    return "the launch address is " + std::to_string(size) + " bytes long, longer than the "
        + std::to_string(InstanceChannel::kMaxAddress) + " an app takes";
}

// Why `folder` is not a folder of this user's that no one else may enter; empty when it is one.
std::string privacyProblem(const std::string& folder)
{
    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0)
        return "the folder " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "the folder " + folder + " is not a folder";
    if (st.st_uid != ::geteuid())
        return "the folder " + folder + " belongs to another user";
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return "the folder " + folder + " is open to other users (mode " + mode + ")";
    }
    return {};
}

bool makePrivateFolder(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "the folder " + folder + " cannot be made: " + std::strerror(errno);
        return false;
    }
    error = privacyProblem(folder);
    return error.empty();
}

// A socket left at `path` by an app that ended without removing it: this user's, and so this user's to remove.
bool removeStaleSocket(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()
        && ::unlink(path.c_str()) == 0;
}

bool isThisUser(InstanceChannel::PeerUser peerUser, int fd)
{
    std::optional<uid_t> user = peerUser(fd);
    return user && *user == ::geteuid();
}

// Waits until `fd` is ready for `events`; false once `deadline` passes or `wakeFd` (when there is one) says the
// channel closes.
bool waitUntilReady(int fd, short events, InstanceChannel::Deadline deadline, int wakeFd)
{
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, int(std::min<int64_t>(left.count(), 60'000)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (wakeFd >= 0 && fds[1].revents))
            return false;
        // Hang-ups and errors too: the read or write that follows says what they are.
        if (fds[0].revents)
            return true;
    }
}

// Whether the peer has closed the connection: a later start that gave up. One that waits for the answer has only
// ended its sending side, which is no hang-up.
bool peerHasClosed(int fd)
{
    pollfd connection = {fd, 0, 0};
    int n;
    while ((n = ::poll(&connection, 1, 0)) < 0 && errno == EINTR) { }
    return n > 0 && (connection.revents & POLLHUP);
}

bool sendAll(int fd, const char* data, size_t size, InstanceChannel::Deadline deadline, int wakeFd)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitUntilReady(fd, POLLOUT, deadline, wakeFd))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Everything the peer sends until it ends its side, by `deadline`; nothing when it sends more than `limit` bytes,
// is too slow or fails.
std::optional<std::string> receiveAll(int fd, size_t limit, InstanceChannel::Deadline deadline, int wakeFd)
{
    std::string received;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitUntilReady(fd, POLLIN, deadline, wakeFd))
                return std::nullopt;
            continue;
        }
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

// What the channel's thread and the loop share about an address on offer. It outlives the channel while a posted
// call has not run yet; that call then takes nothing.
struct InstanceChannel::Hand {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true; // false once the channel closes: it stops waiting
    uint64_t offered = 0; // the exchange whose address waits for the loop (0: none, or withdrawn)
    uint64_t settled = 0; // the last exchange the loop answered, or found given up
};

std::optional<uid_t> InstanceChannel::credentialsUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

std::string InstanceChannel::folder()
{
    // A relative runtime folder is no runtime folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return (fs::path(runtime) / "tavrin").string();
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    if (ec)
        temporary = "/tmp";
    return (temporary / ("tavrin-" + std::to_string(::geteuid()))).string();
}

std::string InstanceChannel::socketPath(const HomeLock::Identity& home)
{
    char name[40];
    std::snprintf(name, sizeof name, "%" PRIx64 "-%" PRIx64, home.device, home.inode);
    return folder() + "/" + name;
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const HomeLock::Identity& home, RunLoop& loop, Handler handler,
    std::string& error, PeerUser peerUser)
{
    const std::string path = socketPath(home);
    const std::string where = folder();
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        error = tooLong(path);
        return nullptr;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return nullptr;
    }
    bool bound = false;
    bool folderMade = false;
    for (int attempt = 1; !bound && attempt <= kBindAttempts; ++attempt) {
        folderMade = makePrivateFolder(where, error);
        if (!folderMade)
            break;
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (bound)
            break;
        int failure = errno;
        error = "the channel " + path + " cannot be made: " + std::strerror(failure);
        // The caller holds the home's lock, so a socket already there belongs to no running app.
        if (failure == EADDRINUSE && !removeStaleSocket(path))
            break;
        if (failure != EADDRINUSE && failure != ENOENT)
            break;
    }
    if (!bound) {
        ::close(fd);
        if (folderMade)
            ::rmdir(where.c_str()); // only when it is empty
        return nullptr;
    }
    int wake = -1;
    if (::listen(fd, 8) != 0)
        error = "the channel for later starts cannot listen: " + std::string(std::strerror(errno));
    else if ((wake = ::eventfd(0, EFD_CLOEXEC)) < 0)
        error = std::string("no event descriptor: ") + std::strerror(errno);
    if (wake < 0) {
        ::close(fd);
        ::unlink(path.c_str());
        ::rmdir(where.c_str());
        return nullptr;
    }
    error.clear();
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(fd, wake, path, loop, std::move(handler), peerUser));
}

InstanceChannel::InstanceChannel(int listenFd, int wakeFd, std::string path, RunLoop& loop, Handler handler,
    PeerUser peerUser)
    : m_listenFd(listenFd)
    , m_wakeFd(wakeFd)
    , m_path(std::move(path))
    , m_loop(loop)
    , m_handler(std::move(handler))
    , m_peerUser(peerUser)
    , m_hand(std::make_shared<Hand>())
{
    m_thread = std::thread([this] { serve(); });
}

InstanceChannel::~InstanceChannel()
{
    {
        std::lock_guard lock(m_hand->mutex);
        m_hand->open = false;
    }
    m_hand->changed.notify_all();
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    // Gone from the folder first, so that a later start finds no channel rather than one that refuses it.
    ::unlink(m_path.c_str());
    ::close(m_listenFd);
    ::close(m_wakeFd);
    ::rmdir(fs::path(m_path).parent_path().c_str()); // only when no other app's channel is left in it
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
        int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        answer(connection);
        ::close(connection);
    }
}

void InstanceChannel::answer(int connection)
{
    Deadline deadline = SteadyClock::now() + kExchangeTime;
    if (!isThisUser(m_peerUser, connection)) {
        log("InstanceChannel: refused a connection from another user");
        return;
    }
    std::optional<std::string> address = receiveAll(connection, kMaxAddress, deadline, m_wakeFd);
    if (!address) {
        std::lock_guard lock(m_hand->mutex);
        if (m_hand->open) // not when the channel closes
            log("InstanceChannel: a later start sent no usable address (more than %zu bytes, or too slowly)",
                kMaxAddress);
        return;
    }
    // Gave up while this app could not listen (it was stopped, or busy): no one would hear that it was taken. (The
    // loop would find the same; this spares it the turn.)
    if (peerHasClosed(connection)) {
        log("InstanceChannel: a later start gave up before its address was taken; it is not opened");
        return;
    }
    // A start that only asks is answered as one that hands over would be, and nothing is opened.
    std::optional<std::string> offered;
    if (*address != kQuestion)
        offered = std::move(*address);
    else
        log("InstanceChannel: a later start asked whether this app runs");
    // Not taken in time: no answer, the connection closes, and the later start waits for this app to end and starts
    // itself.
    offer(connection, std::move(offered), deadline);
}

void InstanceChannel::offer(int connection, std::optional<std::string> address, Deadline deadline)
{
    const uint64_t exchange = ++m_exchanges;
    {
        std::lock_guard lock(m_hand->mutex);
        if (!m_hand->open)
            return;
        m_hand->offered = exchange;
    }
    m_loop.post([hand = m_hand, exchange, connection, handler = m_handler, address = std::move(address)] {
        bool heard;
        {
            std::lock_guard lock(hand->mutex);
            // Withdrawn: the channel stopped waiting for it (its time ran out, or it closes), and the connection
            // may be gone.
            if (hand->offered != exchange || !hand->open)
                return;
            hand->offered = 0;
            hand->settled = exchange;
            // The answer is the hand-over. It reaches the start only while the start still hears answers, and the
            // start stops hearing them for good when it gives up: the address is opened exactly when the start
            // learns that it was.
            heard = ::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT)
                == ssize_t(sizeof kAnswer - 1);
        }
        hand->changed.notify_all();
        if (!heard) {
            log("InstanceChannel: a later start gave up before its address was taken; it is not opened");
            return;
        }
        if (address)
            handler(*address);
    });
    std::unique_lock lock(m_hand->mutex);
    m_hand->changed.wait_until(lock, deadline, [&] { return m_hand->settled == exchange || !m_hand->open; });
    // Given up on unless settled: a call that runs later takes nothing.
    m_hand->offered = 0;
}

std::string InstanceChannel::obstacle(const HomeLock::Identity& home, const std::optional<std::string>& address)
{
    if (address && address->size() > kMaxAddress)
        return addressTooLong(address->size());
    sockaddr_un where;
    if (std::string path = socketPath(home); !socketAddress(path, where))
        return tooLong(path);
    return {};
}

bool InstanceChannel::send(const HomeLock::Identity& home, const std::string& address, Deadline deadline,
    std::string& error, PeerUser peerUser, const GiveUp& giveUp)
{
    if (address.size() > kMaxAddress) {
        error = addressTooLong(address.size());
        return false;
    }
    if (!exchange(home, address, deadline, error, peerUser, giveUp)) {
        if (error.empty())
            error = "it did not take the address";
        return false;
    }
    return true;
}

bool InstanceChannel::ask(const HomeLock::Identity& home, Deadline deadline, std::string& error, PeerUser peerUser)
{
    if (!exchange(home, kQuestion, deadline, error, peerUser, {})) {
        if (error.empty())
            error = "it did not answer";
        return false;
    }
    return true;
}

bool InstanceChannel::exchange(const HomeLock::Identity& home, const std::string& message, Deadline deadline,
    std::string& error, PeerUser peerUser, const GiveUp& giveUp)
{
    error.clear();
    const std::string path = socketPath(home);
    sockaddr_un where;
    if (!socketAddress(path, where)) {
        error = tooLong(path);
        return false;
    }
    // Only a channel in this user's private folder is trusted with the address.
    const std::string channels = folder();
    if (struct stat st{}; ::lstat(channels.c_str(), &st) != 0 && errno == ENOENT) {
        error = notListening(channels);
        return false;
    }
    if (std::string problem = privacyProblem(channels); !problem.empty()) {
        error = "its channel is not safe to use (" + problem + ")";
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    // Never blocks: a listener whose queue is full refuses at once (EAGAIN) instead of holding this start.
    int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    int failure = connected == 0 ? 0 : errno;
    if (failure == EINPROGRESS) {
        socklen_t length = sizeof failure;
        if (!waitUntilReady(fd, POLLOUT, deadline, -1))
            failure = ETIMEDOUT;
        else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
            failure = errno;
    }
    bool handed = false;
    if (failure == ENOENT || failure == ECONNREFUSED || failure == EAGAIN || failure == ETIMEDOUT) {
        // No socket, one that an app left behind, or a queue full of starts that the app does not take.
        error = notListening(channels);
    } else if (failure != 0) {
        error = std::string("its channel cannot be reached (") + std::strerror(failure) + ")";
    } else if (!isThisUser(peerUser, fd)) {
        error = "its channel belongs to another user";
    } else {
        auto goesOn = [&](Step step) { return !giveUp || !giveUp(step); };
        // Waits for the answer until the deadline, or until the app closes the connection without one.
        if (goesOn(Step::Connected) && sendAll(fd, message.data(), message.size(), deadline, -1)
            && ::shutdown(fd, SHUT_WR) == 0 && goesOn(Step::Sent))
            waitUntilReady(fd, POLLIN, deadline, -1);
        // Gives up, whatever came: from now on the app can send nothing more (it is refused, and the app opens
        // nothing), and an answer it sent before is read here still. Both sides count the same answers.
        if (::shutdown(fd, SHUT_RD) == 0)
            handed = receiveAll(fd, sizeof kAnswer - 1, deadline, -1) == std::string(kAnswer);
    }
    ::close(fd);
    return handed;
}

} // namespace platform
