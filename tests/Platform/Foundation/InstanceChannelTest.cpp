// One app per home: the lock on the home, and the channel over which a later start hands its launch address to
// the app that holds it.
#include "Platform/Foundation/InstanceChannel.h"
#include "Platform/Foundation/HomeLock.h"
#include "Platform/Foundation/RunLoop.h"

#include "Support/TemporaryHome.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

namespace fs = std::filesystem;

// A home folder as the app makes it.
std::string makeHome(const TempFolder& folder, const std::string& name)
{
    std::string home = folder / name;
    fs::create_directories(home + "/Library");
    return home;
}

// A raw connection to the channel of `home`; -1 when nothing listens.
int connectRaw(const std::string& home)
{
    std::string name = InstanceChannel::nameFor(home);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
            socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()))
        != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::bindMainToCurrentThread(); }
    void TearDown() override { RunLoop::main().runPending(); }

    std::unique_ptr<InstanceChannel> listen(const std::string& home)
    {
        std::string error;
        auto channel = InstanceChannel::listen(
            home, RunLoop::main(), [this](const std::string& a) { heard.push_back(a); }, error);
        EXPECT_TRUE(channel) << error;
        return channel;
    }
    // Runs the main loop until `count` addresses were heard, or a few seconds passed.
    bool hear(size_t count)
    {
        return RunLoop::main().runUntil([&] { return heard.size() >= count; }, 10);
    }

    TemporaryHome log{"instance-channel"};
    TempFolder folder;
    std::vector<std::string> heard;
};

} // namespace

// The lock is the home's, whatever path leads to it: a second hold on it is refused until the first lets go;
// other homes are free. The lock file is only ever a regular file of its own.
TEST(HomeLockTest, OneHolderPerHome)
{
    TempFolder folder;
    std::string home = makeHome(folder, "home");
    std::string other = makeHome(folder, "other");
    auto first = std::make_unique<HomeLock>(home);
    ASSERT_EQ(first->state(), HomeLock::State::Held) << first->error();
    HomeLock again(home + "/./");
    EXPECT_EQ(again.state(), HomeLock::State::HeldByAnother);
    EXPECT_TRUE(again.error().empty());
    HomeLock beside(other);
    EXPECT_EQ(beside.state(), HomeLock::State::Held);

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
    }
}

// A later start's address (or none) reaches the listener's loop, and the start hears that it was taken. Homes
// of any length have a channel each; the same home spelt another way is the same channel.
TEST_F(InstanceChannelTest, AddressesReachTheRunningAppsLoop)
{
    std::string home = makeHome(folder, "home");
    std::string deep = makeHome(folder, std::string(150, 'd') + "/" + std::string(150, 'e'));
    auto channel = listen(home);
    auto deepChannel = listen(deep);
    EXPECT_NE(InstanceChannel::nameFor(home), InstanceChannel::nameFor(deep));
    EXPECT_EQ(InstanceChannel::nameFor(home), InstanceChannel::nameFor(folder / "./home/"));

    std::string error;
    EXPECT_TRUE(InstanceChannel::send(home, "fb4242://authorize#state=x", 5, error)) << error;
    EXPECT_TRUE(InstanceChannel::send(deep, "", 5, error)) << error;
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(heard, (std::vector<std::string>{"fb4242://authorize#state=x", ""}));
}

// Nothing listening: the later start gives up after its time, saying why.
TEST_F(InstanceChannelTest, NoListenerIsNoHandOver)
{
    std::string error;
    EXPECT_FALSE(InstanceChannel::send(makeHome(folder, "home"), "x://y", 0.2, error));
    EXPECT_NE(error.find("does not listen"), std::string::npos) << error;
}

// An address past 64 KiB is refused by the sender, and by the listener from a sender that does not check.
TEST_F(InstanceChannelTest, OverlongAddressesAreRefused)
{
    std::string home = makeHome(folder, "home");
    auto channel = listen(home);
    std::string error;
    EXPECT_FALSE(InstanceChannel::send(home, std::string(64 * 1024 + 1, 'a'), 5, error));
    EXPECT_TRUE(InstanceChannel::send(home, std::string(64 * 1024, 'b'), 5, error)) << error;
    ASSERT_TRUE(hear(1));

    int fd = connectRaw(home);
    ASSERT_GE(fd, 0);
    std::string overlong(64 * 1024 + 1, 'c');
    ASSERT_EQ(::send(fd, overlong.data(), overlong.size(), MSG_NOSIGNAL), ssize_t(overlong.size()));
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(readAll(fd), "") << "no answer";
    ::close(fd);
    EXPECT_TRUE(InstanceChannel::send(home, "after", 5, error)) << error;
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back(), "after");
}

// Another user's process is not heard: its connection gets no answer and hands nothing over.
TEST_F(InstanceChannelTest, AnotherUsersStartIsNotHeard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user here";
    std::string home = makeHome(folder, "home");
    auto channel = listen(home);
    std::string name = InstanceChannel::nameFor(home);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    // The child only makes system calls: it becomes "nobody", sends an address and reports whether it was taken.
    pid_t child = ::fork();
    if (child == 0) {
        if (::syscall(SYS_setuid, 65534) != 0)
            ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
            ::_exit(4);
        [[maybe_unused]] ssize_t sent = ::send(fd, "x://other", 9, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[4];
        ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "refused without an answer";

    std::string error;
    EXPECT_TRUE(InstanceChannel::send(home, "mine", 5, error)) << error;
    ASSERT_TRUE(hear(1));
    EXPECT_EQ(heard, std::vector<std::string>{"mine"});
}
