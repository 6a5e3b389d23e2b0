// One app per home: the lock on the home, the channel over which a later start hands its launch address to the app
// that holds it, and the claim that a start makes with both.
#include "Platform/Foundation/InstanceChannel.h"
#include "Platform/Foundation/HomeClaim.h"
#include "Platform/Foundation/HomeLock.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"

#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryHome.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// How long a test waits for something that must end: far beyond every deadline the tests give.
constexpr auto kBound = 20s;

// A home folder as the app makes it.
std::string makeHome(const TempFolder& folder, const std::string& name)
{
    std::string home = folder / name;
    fs::create_directories(home + "/Library");
    return home;
}

// The identity of a home's lock, whoever holds it.
HomeLock::Identity identityOf(const std::string& home)
{
    HomeLock probe(home);
    EXPECT_TRUE(probe.identity()) << probe.error();
    return probe.identity().value_or(HomeLock::Identity{});
}

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A raw connection to the socket at `path`; -1 when nothing listens there.
int connectRaw(const std::string& path)
{
    sockaddr_un address = addressOf(path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket at a channel's place with no channel behind it, in a private folder as the channel's own: it queues up
// to `backlog` connections and takes none unless the test does, as a stopped app. It goes with this object, unless
// it is left behind as an app killed outright leaves its channel.
class RawListener {
public:
    RawListener(const std::string& path, int backlog)
        : m_path(path)
    {
        fs::path folder = fs::path(path).parent_path();
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        sockaddr_un address = addressOf(path);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(m_fd, backlog), 0);
    }
    ~RawListener()
    {
        if (m_fd >= 0)
            close();
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
            ::rmdir(fs::path(m_path).parent_path().c_str());
        }
    }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    int fd() const { return m_fd; }
    // Stops listening: what waits in the queue is refused.
    void close()
    {
        ::close(m_fd);
        m_fd = -1;
    }
    void leaveBehind()
    {
        close();
        m_path.clear();
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Connects to `path` without waiting until a connection is refused: the listener's queue is then full.
std::vector<int> fillQueue(const std::string& path)
{
    std::vector<int> queued;
    sockaddr_un address = addressOf(path);
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            EXPECT_EQ(errno, EAGAIN);
            ::close(fd);
            return queued;
        }
        queued.push_back(fd);
    }
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

// Sends a byte every 50 ms on `fd` until a send fails (the other side closed) or `stop` is set: a peer that is
// never quite silent. Answers whether the other side cut it off.
bool trickle(int fd, const std::atomic<bool>& stop)
{
    auto until = SteadyClock::now() + kBound;
    while (!stop && SteadyClock::now() < until) {
        if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Stands in another user for the credentials check it is given to.
std::optional<uid_t> anotherUser(int) { return ::geteuid() + 1; }

// Says when a call was posted to the loop it waits for (a loop that is never run).
class PostProbe : public RunLoopWaiter {
public:
    void waitUntil(double) override { }
    void wake() override
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
        m_changed.notify_all();
    }
    bool waitForPost()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_woken; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
};

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::bindMainToCurrentThread();
        fs::create_directories(runtime);
    }
    void TearDown() override { RunLoop::main().runPending(); }

    std::unique_ptr<InstanceChannel> listen(const HomeLock::Identity& home, RunLoop& loop = RunLoop::main(),
        InstanceChannel::PeerUser peerUser = &InstanceChannel::credentialsUser)
    {
        std::string error;
        auto channel = InstanceChannel::listen(
            home, loop, [this](const std::string& a) { heard.push_back(a); }, error, peerUser);
        EXPECT_TRUE(channel) << error;
        return channel;
    }
    // Hands `address` over from a thread of its own, as a later start would, while the main loop runs.
    bool handOver(const HomeLock::Identity& home, const std::string& address, std::string& error,
        InstanceChannel::PeerUser peerUser = &InstanceChannel::credentialsUser)
    {
        auto sending = std::async(std::launch::async,
            [&] { return InstanceChannel::send(home, address, SteadyClock::now() + 10s, error, peerUser); });
        RunLoop::main().runUntil([&] { return sending.wait_for(0s) == std::future_status::ready; }, 30);
        return sending.get();
    }
    std::string logText() const
    {
        std::ifstream in(Paths::logs() + "/tavrin.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TemporaryHome log{"instance-channel"};
    TempFolder folder;
    // The channels of these tests live in a runtime folder of their own.
    const std::string runtime = folder / "run";
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", runtime.c_str()};
    std::vector<std::string> heard;
};

} // namespace

// The lock is the home's, whatever path leads to it: a second hold on it is refused until the first lets go;
// other homes are free. The lock file is only ever a regular file of its own, and its identity is the same for
// every path to the home.
TEST(HomeLockTest, OneHolderPerHome)
{
    TempFolder folder;
    std::string home = makeHome(folder, "home");
    std::string other = makeHome(folder, "other");
    fs::create_directory_symlink(home, folder / "link");
    auto first = std::make_unique<HomeLock>(home);
    ASSERT_EQ(first->state(), HomeLock::State::Held) << first->error();
    HomeLock again(home + "/./");
    EXPECT_EQ(again.state(), HomeLock::State::HeldByAnother);
    EXPECT_TRUE(again.error().empty());
    HomeLock linked(folder / "link");
    EXPECT_EQ(linked.state(), HomeLock::State::HeldByAnother);
    HomeLock beside(other);
    EXPECT_EQ(beside.state(), HomeLock::State::Held);
    ASSERT_TRUE(first->identity() && again.identity() && linked.identity() && beside.identity());
    EXPECT_EQ(again.identity()->inode, first->identity()->inode);
    EXPECT_EQ(again.identity()->device, first->identity()->device);
    EXPECT_EQ(linked.identity()->inode, first->identity()->inode);
    EXPECT_NE(beside.identity()->inode, first->identity()->inode);

    first.reset();
    again.tryAgain();
    EXPECT_EQ(again.state(), HomeLock::State::Held);

    struct Case {
        const char* what;
        void (*make)(const std::string& path, const std::string& target);
    } cases[] = {
        {"a link", [](const std::string& p, const std::string& t) { fs::create_symlink(t, p); }},
        {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
        {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string odd = makeHome(folder, "odd-" + std::to_string(++n));
        std::ofstream(folder / "target") << "";
        c.make(odd + "/Library/tavrin.lock", folder / "target");
        HomeLock lock(odd);
        EXPECT_EQ(lock.state(), HomeLock::State::Unusable);
        EXPECT_NE(lock.error().find(odd + "/Library/tavrin.lock"), std::string::npos) << lock.error();
        EXPECT_FALSE(lock.identity());
    }
}

// A later start's address (or none) reaches the listener's loop, and the start hears that it was taken. Every
// path to a home leads to its channel; homes of any length have a channel each, at a path a socket can have.
TEST_F(InstanceChannelTest, AddressesReachTheRunningAppsLoop)
{
    std::string home = makeHome(folder, "home");
    std::string deep = makeHome(folder, std::string(200, 'd') + "/" + std::string(200, 'e'));
    fs::create_directory_symlink(home, folder / "link");
    auto channel = listen(identityOf(home));
    auto deepChannel = listen(identityOf(deep));
    EXPECT_LT(InstanceChannel::socketPath(identityOf(deep)).size(), 108u);

    std::string error;
    EXPECT_TRUE(handOver(identityOf(folder / "link/./"), "fb4242://authorize#state=x", error)) << error;
    EXPECT_TRUE(handOver(identityOf(deep), "", error)) << error;
    EXPECT_EQ(heard, (std::vector<std::string>{"fb4242://authorize#state=x", ""}));
}

// The channel is a socket in a folder of this user's that no one else may enter: below the runtime folder where
// one is set, else below the temporary folder. It goes when its app ends, and the folder with it once emptied.
TEST_F(InstanceChannelTest, TheChannelIsInAPrivateFolderAndGoesWithItsApp)
{
    std::string tmp = folder / "tmp";
    fs::create_directories(tmp);
    ScopedEnvironment temporary("TMPDIR", tmp.c_str());
    const std::string inTmp = tmp + "/tavrin-" + std::to_string(::geteuid());
    struct Case {
        const char* runtime;
        std::string expected;
    } cases[] = {
        {runtime.c_str(), runtime + "/tavrin"}, {nullptr, inTmp},
        {"relative/run", inTmp}, // a relative runtime folder is none
    };
    std::string home = makeHome(folder, "home");
    std::string other = makeHome(folder, "other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnvironment set("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(InstanceChannel::folder(), c.expected);
        auto channel = listen(identityOf(home));
        auto beside = listen(identityOf(other));
        struct stat st { };
        ASSERT_EQ(::lstat(c.expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        std::string path = InstanceChannel::socketPath(identityOf(home));
        EXPECT_EQ(fs::path(path).parent_path(), c.expected);
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));

        channel.reset();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::exists(c.expected)) << "another app's channel is still in it";
        beside.reset();
        EXPECT_FALSE(fs::exists(c.expected));
    }
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_TRUE(fs::is_empty(runtime));
}

// A folder another user could enter, or that is not a folder of this user's, is not used: the app makes no
// channel there, and a later start hands nothing over to a channel that listens in a folder that became so.
TEST_F(InstanceChannelTest, AFolderOthersCouldUseIsNotUsed)
{
    std::string home = makeHome(folder, "home");
    const std::string place = runtime + "/tavrin";
    const std::string aside = folder / "aside";
    using Spoil = void (*)(const std::string& place, const std::string& aside);
    struct Case {
        const char* what;
        Spoil spoil;
        const char* error;
        bool onlyRoot = false;
    } cases[] = {
        {"open to its group", [](const std::string& p, const std::string&) { ::chmod(p.c_str(), 0750); },
            "is open to other users (mode 0750)"},
        {"open to all", [](const std::string& p, const std::string&) { ::chmod(p.c_str(), 01777); },
            "is open to other users (mode 1777)"},
        {"a link to a private folder",
            [](const std::string& p, const std::string& a) {
                fs::rename(p, a);
                fs::create_directory_symlink(a, p);
            },
            "is not a folder"},
        {"a file",
            [](const std::string& p, const std::string& a) {
                fs::rename(p, a);
                std::ofstream(p) << "";
            },
            "is not a folder"},
        // Only root can give a folder away; as another user this row cannot be set up.
        {"another user's", [](const std::string& p, const std::string&) { ::chown(p.c_str(), 65534, 65534); },
            "belongs to another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.onlyRoot && ::geteuid() != 0)
            continue;
        auto clear = [&] {
            fs::remove_all(place);
            fs::remove_all(aside);
        };
        auto channel = listen(identityOf(home));
        c.spoil(place, aside);
        std::string error;
        EXPECT_FALSE(handOver(identityOf(home), "x://y", error));
        EXPECT_NE(error.find(place + " " + c.error), std::string::npos) << error;
        EXPECT_TRUE(heard.empty());
        channel.reset();
        clear();

        fs::create_directory(place);
        fs::permissions(place, fs::perms::owner_all);
        c.spoil(place, aside);
        EXPECT_FALSE(InstanceChannel::listen(
            identityOf(home), RunLoop::main(), [](const std::string&) {}, error));
        EXPECT_NE(error.find(place + " " + c.error), std::string::npos) << error;
        clear();
    }
}

// A socket left by an app that was killed outright does not stop the next holder of the lock, which replaces it;
// anything else in its place is not the channel's to remove.
TEST_F(InstanceChannelTest, AChannelLeftBehindIsReplaced)
{
    std::string home = makeHome(folder, "home");
    const std::string path = InstanceChannel::socketPath(identityOf(home));
    RawListener(path, 1).leaveBehind();
    ASSERT_TRUE(fs::exists(path));
    {
        auto channel = listen(identityOf(home));
        std::string error;
        EXPECT_TRUE(handOver(identityOf(home), "x://after-a-kill", error)) << error;
        EXPECT_EQ(heard, std::vector<std::string>{"x://after-a-kill"});
    }
    EXPECT_FALSE(fs::exists(path));

    fs::create_directories(runtime + "/tavrin");
    fs::permissions(runtime + "/tavrin", fs::perms::owner_all);
    std::ofstream(path) << "not a socket";
    std::string error;
    EXPECT_FALSE(InstanceChannel::listen(
        identityOf(home), RunLoop::main(), [](const std::string&) {}, error));
    EXPECT_EQ(error, "the channel " + path + " cannot be made: Address already in use");
    EXPECT_TRUE(fs::is_regular_file(path));
    fs::remove_all(runtime + "/tavrin");
}

// An address past 64 KiB is refused by the sender, and by the listener from a sender that does not check.
TEST_F(InstanceChannelTest, OverlongAddressesAreRefused)
{
    std::string home = makeHome(folder, "home");
    auto channel = listen(identityOf(home));
    std::string error;
    EXPECT_FALSE(
        InstanceChannel::send(identityOf(home), std::string(64 * 1024 + 1, 'a'), SteadyClock::now() + 5s, error));
    EXPECT_TRUE(handOver(identityOf(home), std::string(64 * 1024, 'b'), error)) << error;
    ASSERT_EQ(heard.size(), 1u);

    int fd = connectRaw(InstanceChannel::socketPath(identityOf(home)));
    ASSERT_GE(fd, 0);
    std::string overlong(64 * 1024 + 1, 'c');
    ASSERT_EQ(::send(fd, overlong.data(), overlong.size(), MSG_NOSIGNAL), ssize_t(overlong.size()));
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(readAll(fd), "") << "no answer";
    ::close(fd);
    EXPECT_TRUE(handOver(identityOf(home), "after", error)) << error;
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back(), "after");
}

// "ok" means taken: an address that the loop does not take (it has shut down, or does not run before the start's
// deadline, or the channel closes first) gets no answer, and is not taken later either.
TEST_F(InstanceChannelTest, OnlyAnAddressTheLoopTookIsAnswered)
{
    std::string home = makeHome(folder, "home");
    std::string error;
    {
        RunLoop ended;
        ended.shutdown();
        auto channel = listen(identityOf(home), ended);
        EXPECT_FALSE(
            InstanceChannel::send(identityOf(home), "x://to-an-ended-loop", SteadyClock::now() + 300ms, error));
        EXPECT_EQ(error, "it did not take the address");
    }
    // The listener gives an exchange 3 s: then it stops waiting for the loop and closes the connection.
    {
        RunLoop idle;
        auto channel = listen(identityOf(home), idle);
        EXPECT_FALSE(InstanceChannel::send(identityOf(home), "x://too-late", SteadyClock::now() + 10s, error));
        idle.runPending();
    }
    {
        RunLoop idle;
        PostProbe probe;
        idle.setWaiter(&probe);
        auto channel = listen(identityOf(home), idle);
        auto sending = std::async(std::launch::async, [&] {
            return InstanceChannel::send(identityOf(home), "x://while-closing", SteadyClock::now() + 10s, error);
        });
        ASSERT_TRUE(probe.waitForPost());
        channel.reset();
        ASSERT_EQ(sending.wait_for(kBound), std::future_status::ready);
        EXPECT_FALSE(sending.get());
        idle.runPending();
        idle.setWaiter(nullptr);
    }
    EXPECT_TRUE(heard.empty());
}

// One deadline for the whole exchange: a later start that trickles its address byte by byte is cut off, and the
// start behind it is heard. A later start never waits to connect: an app whose queue is full (it is stopped) does
// not hold it past its deadline.
TEST_F(InstanceChannelTest, NoPeerHoldsTheOtherSidePastItsDeadline)
{
    std::string home = makeHome(folder, "home");
    const std::string path = InstanceChannel::socketPath(identityOf(home));
    std::string error;
    {
        auto channel = listen(identityOf(home));
        int slow = connectRaw(path);
        ASSERT_GE(slow, 0);
        std::atomic<bool> stop = false;
        auto trickling = std::async(std::launch::async, [&] { return trickle(slow, stop); });
        EXPECT_TRUE(handOver(identityOf(home), "x://behind-a-slow-one", error)) << error;
        EXPECT_EQ(heard, std::vector<std::string>{"x://behind-a-slow-one"});
        EXPECT_TRUE(trickling.get()) << "cut off";
        ::close(slow);
    }
    // A stopped app: its queue fills and nothing is ever taken from it.
    {
        RawListener stopped(path, 0);
        std::vector<int> queued = fillQueue(path);
        auto sending = std::async(std::launch::async,
            [&] { return InstanceChannel::send(identityOf(home), "x://y", SteadyClock::now() + 300ms, error); });
        bool ended = sending.wait_for(kBound) == std::future_status::ready;
        stopped.close(); // frees a start that would wait for ever
        EXPECT_TRUE(ended);
        EXPECT_FALSE(sending.get());
        for (int fd : queued)
            ::close(fd);
    }
}

// A later start that reaches no app listening says why in these words, whatever it found in the channel's place: no
// folder (the app is still starting), no socket in it (starting, or ended), a socket left behind with no one
// listening, or a queue the app takes nothing from (it is stopped).
TEST_F(InstanceChannelTest, AStartThatReachesNoListeningAppSaysSo)
{
    std::string home = makeHome(folder, "home");
    const std::string path = InstanceChannel::socketPath(identityOf(home));
    const std::string place = fs::path(path).parent_path();
    auto attempt = [&] {
        std::string error;
        EXPECT_FALSE(InstanceChannel::send(identityOf(home), "x://y", SteadyClock::now() + 300ms, error));
        return error;
    };
    // Where this start looked: an app that runs with another runtime folder is not found there.
    const std::string notListening = "it is not listening in " + place + " (still starting, ending or stopped)";
    EXPECT_EQ(place, runtime + "/tavrin");
    EXPECT_EQ(attempt(), notListening) << "no folder";

    fs::create_directories(place);
    fs::permissions(place, fs::perms::owner_all);
    EXPECT_EQ(attempt(), notListening) << "no socket";

    RawListener(path, 1).leaveBehind();
    EXPECT_EQ(attempt(), notListening) << "a socket left behind";
    fs::remove(path);
    {
        RawListener stopped(path, 0);
        std::vector<int> queued = fillQueue(path);
        EXPECT_EQ(attempt(), notListening) << "a full queue";
        for (int fd : queued)
            ::close(fd);
    }
    EXPECT_FALSE(fs::exists(place));
}

// A later start that gave up and closed its side while it waited in the queue (the app was busy, or stopped) is
// dropped unopened: no one would hear that it was taken. The starts before and after it, which wait for their
// answer, are heard.
TEST_F(InstanceChannelTest, AStartThatGaveUpInTheQueueIsNotOpened)
{
    std::string home = makeHome(folder, "home");
    RunLoop busy;
    PostProbe probe;
    busy.setWaiter(&probe);
    auto channel = listen(identityOf(home), busy);
    std::string firstError;
    auto first = std::async(std::launch::async,
        [&] { return InstanceChannel::send(identityOf(home), "x://first", SteadyClock::now() + 10s, firstError); });
    ASSERT_TRUE(probe.waitForPost()) << "the first waits for a loop that does not run yet";
    int gaveUp = connectRaw(InstanceChannel::socketPath(identityOf(home)));
    ASSERT_GE(gaveUp, 0);
    const std::string address = "x://gave-up";
    ASSERT_EQ(::send(gaveUp, address.data(), address.size(), MSG_NOSIGNAL), ssize_t(address.size()));
    ::close(gaveUp);

    busy.setWaiter(nullptr);
    std::string laterError;
    auto later = std::async(std::launch::async,
        [&] { return InstanceChannel::send(identityOf(home), "x://later", SteadyClock::now() + 10s, laterError); });
    busy.runUntil([&] { return later.wait_for(0s) == std::future_status::ready; }, 30);
    EXPECT_TRUE(first.get()) << firstError;
    EXPECT_TRUE(later.get()) << laterError;
    EXPECT_EQ(heard, (std::vector<std::string>{"x://first", "x://later"}));
    EXPECT_NE(logText().find("InstanceChannel: a later start gave up before its address was taken"), std::string::npos);
}

// Each side hears only its own user. The listener refuses a start of another user without an answer, and a
// later start sends nothing to a channel of another user's. Another user is stood in by the credentials check.
TEST_F(InstanceChannelTest, EachSideHearsOnlyItsOwnUser)
{
    std::string home = makeHome(folder, "home");
    std::string error;
    {
        auto channel = listen(identityOf(home), RunLoop::main(), &anotherUser);
        EXPECT_FALSE(handOver(identityOf(home), "x://to-a-stranger", error));
        EXPECT_TRUE(heard.empty());
        EXPECT_NE(logText().find("InstanceChannel: refused a connection from another user"), std::string::npos);
    }
    auto channel = listen(identityOf(home));
    EXPECT_FALSE(handOver(identityOf(home), "x://from-a-wary-start", error, &anotherUser));
    EXPECT_EQ(error, "its channel belongs to another user");
    for (const std::string& address : heard)
        EXPECT_NE(address, "x://from-a-wary-start");
}

// A real process of another user cannot even reach the channel: its folder is closed to it. Only root can start
// one here.
TEST_F(InstanceChannelTest, AnotherUsersProcessCannotReachTheChannel)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user here; EachSideHearsOnlyItsOwnUser covers the checks";
    std::string home = makeHome(folder, "home");
    auto channel = listen(identityOf(home));
    sockaddr_un address = addressOf(InstanceChannel::socketPath(identityOf(home)));

    // The child only makes system calls: it becomes "nobody" and reports whether it could connect.
    pid_t child = ::fork();
    if (child == 0) {
        if (::syscall(SYS_setuid, 65534) != 0)
            ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not reached";
}

// A start takes a free home; with the home held it hands its address to the app that holds it, waiting for that
// app to come up; an app that never answers leaves the start to end by its deadline.
TEST_F(InstanceChannelTest, AStartTakesTheHomeOrHandsOver)
{
    std::string home = makeHome(folder, "home");
    std::string error;
    {
        HomeLock lock(home);
        EXPECT_EQ(claimHome(lock, "x://free", SteadyClock::now() + 5s, error), HomeClaim::Taken);
    }
    // The running app comes up after the start began to wait for it.
    {
        HomeLock running(home);
        HomeLock lock(home);
        auto claiming = std::async(std::launch::async,
            [&] { return claimHome(lock, "x://up-later", SteadyClock::now() + 10s, error); });
        auto channel = listen(*running.identity());
        RunLoop::main().runUntil([&] { return claiming.wait_for(0s) == std::future_status::ready; }, 30);
        EXPECT_EQ(claiming.get(), HomeClaim::HandedOver) << error;
        EXPECT_EQ(heard, std::vector<std::string>{"x://up-later"});
    }
    // The running app is stopped.
    {
        HomeLock stopped(home);
        RawListener channel(InstanceChannel::socketPath(*stopped.identity()), 1);
        HomeLock lock(home);
        auto until = SteadyClock::now() + 300ms;
        EXPECT_EQ(claimHome(lock, "x://to-a-stopped-app", until, error), HomeClaim::NoAnswer);
        EXPECT_GE(SteadyClock::now(), until);
        EXPECT_EQ(error, "it did not take the address");
    }
    fs::remove(home + "/Library/tavrin.lock");
    fs::create_directory(home + "/Library/tavrin.lock");
    HomeLock unusable(home);
    EXPECT_EQ(claimHome(unusable, "x://y", SteadyClock::now() + 5s, error), HomeClaim::Unusable);
}

// A start that the running app cannot take over (it names files of its own) only asks whether that app is up: it
// hears that the home is in use, and the app opens nothing.
TEST_F(InstanceChannelTest, AStartWithFilesOfItsOwnOnlyAsks)
{
    std::string home = makeHome(folder, "home");
    std::string error;
    {
        HomeLock running(home);
        auto channel = listen(*running.identity());
        HomeLock lock(home);
        auto claiming = std::async(std::launch::async,
            [&] { return claimHome(lock, std::nullopt, SteadyClock::now() + 10s, error); });
        RunLoop::main().runUntil([&] { return claiming.wait_for(0s) == std::future_status::ready; }, 30);
        EXPECT_EQ(claiming.get(), HomeClaim::InUse) << error;
        EXPECT_TRUE(heard.empty()) << heard.front();
        EXPECT_NE(logText().find("InstanceChannel: a later start asked whether this app runs"), std::string::npos);
    }
}

// An app that is ending reads what a later start sends, takes nothing and lets go of the home: the start, whether it
// hands an address over or only asks, waits for the lock and takes the home.
TEST_F(InstanceChannelTest, AStartWaitsForAnEndingAppAndTakesTheHome)
{
    std::string home = makeHome(folder, "home");
    struct Case {
        std::optional<std::string> handOver;
        std::string sent;
    } cases[] = {
        {"x://to-an-ending-app", "x://to-an-ending-app"},
        {std::nullopt, std::string(1, '\0')}, // a question, which no address can be taken for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handOver.value_or("a question"));
        auto ending = std::make_unique<HomeLock>(home);
        RawListener channel(InstanceChannel::socketPath(*ending->identity()), 1);
        auto quitting = std::async(std::launch::async, [&] {
            int connection = ::accept(channel.fd(), nullptr, nullptr);
            std::string sent = readAll(connection);
            ending.reset();
            ::close(connection);
            return sent;
        });
        HomeLock lock(home);
        std::string error;
        EXPECT_EQ(claimHome(lock, c.handOver, SteadyClock::now() + 10s, error), HomeClaim::Taken) << error;
        EXPECT_EQ(quitting.get(), c.sent);
    }
}

// A start that no app could take is told so at once, long before its deadline, with what mends it: an address past
// 64 KiB, or a channel whose socket path would be longer than a socket's may be (its folder is too deep), whether
// the start hands over or only asks.
TEST_F(InstanceChannelTest, AStartNoAppCouldTakeIsToldAtOnce)
{
    std::string home = makeHome(folder, "home");
    const std::string deep = folder / std::string(100, 'd');
    fs::create_directories(deep);
    const std::string socketTooLong = " is longer than a socket's path may be (107 bytes); a shorter ";
    const std::string mends = ", for the app and its later starts alike, mends it";
    struct Case {
        const char* what;
        const char* runtime;
        const char* temporary;
        std::optional<std::string> handOver;
        std::string error; // after the socket's path when it names one
    } cases[] = {
        {"an address past 64 KiB", runtime.c_str(), nullptr, std::string(64 * 1024 + 1, 'a'),
            "the launch address is 65537 bytes long, longer than the 65536 an app takes"},
        {"a deep runtime folder", deep.c_str(), nullptr, "x://y", socketTooLong + "XDG_RUNTIME_DIR" + mends},
        {"a deep runtime folder, asking", deep.c_str(), nullptr, std::nullopt,
            socketTooLong + "XDG_RUNTIME_DIR" + mends},
        {"a deep temporary folder", nullptr, deep.c_str(), "x://y", socketTooLong + "TMPDIR" + mends},
    };
    HomeLock running(home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment setRuntime("XDG_RUNTIME_DIR", c.runtime);
        std::optional<ScopedEnvironment> setTemporary;
        if (c.temporary)
            setTemporary.emplace("TMPDIR", c.temporary);
        const std::string path = InstanceChannel::socketPath(*running.identity());
        const std::string expected = c.error.rfind(socketTooLong, 0) == 0 ? "the channel's socket " + path + c.error
                                                                          : c.error;
        HomeLock lock(home);
        std::string error;
        auto until = SteadyClock::now() + 10s;
        EXPECT_EQ(claimHome(lock, c.handOver, until, error), HomeClaim::Unreachable);
        EXPECT_LT(SteadyClock::now(), until);
        EXPECT_EQ(error, expected);
    }
}

// A later start may give up at any step of its exchange, and what it says then is what happened: given up before
// it sent, or after it sent but before the app answered, it says it was not handed over, and the app opens nothing
// even when its loop takes the address only after; given up once the app answered, it says it was handed over, and
// the app opened its address. The start behind it is served in each case.
TEST_F(InstanceChannelTest, AStartThatGivesUpIsServedExactlyWhenItSaysSo)
{
    using Step = InstanceChannel::Step;
    struct Case {
        const char* what;
        Step step;
        bool appAnswersFirst;
        bool served;
    } cases[] = {
        {"before it sends", Step::Connected, false, false},
        {"after it sends", Step::Sent, false, false},
        {"after the app answers", Step::Sent, true, true},
    };
    std::string home = makeHome(folder, "home");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        RunLoop app;
        PostProbe probe;
        app.setWaiter(&probe);
        auto channel = listen(identityOf(home), app);
        auto giveUp = [&](Step step) {
            if (step != c.step)
                return false;
            if (step == Step::Sent) {
                EXPECT_TRUE(probe.waitForPost()) << "the address waits for the app's loop";
                if (c.appAnswersFirst)
                    app.runPending();
            }
            return true;
        };
        std::string error;
        EXPECT_EQ(InstanceChannel::send(identityOf(home), "x://gives-up", SteadyClock::now() + 10s, error,
                      &InstanceChannel::credentialsUser, giveUp),
            c.served)
            << error;

        // The app's loop turns only now, the start gone.
        app.setWaiter(nullptr);
        std::string nextError;
        auto next = std::async(std::launch::async,
            [&] { return InstanceChannel::send(identityOf(home), "x://next", SteadyClock::now() + 10s, nextError); });
        app.runUntil([&] { return next.wait_for(0s) == std::future_status::ready; }, 30);
        EXPECT_TRUE(next.get()) << nextError;
        const std::vector<std::string> served = {"x://gives-up", "x://next"};
        const std::vector<std::string> notServed = {"x://next"};
        EXPECT_EQ(heard, c.served ? served : notServed);
    }
}
