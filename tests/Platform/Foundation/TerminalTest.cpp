#include "Platform/Foundation/Terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using platform::Terminal;

namespace {

// Runs `body` in a child process whose standard error is the write end of a pipe (or closed, with no pipe), and
// answers what reached that pipe and the child's exit status.
template <typename Body> std::pair<std::string, int> inChild(bool withStandardError, Body body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {"", -1};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (withStandardError)
            ::dup2(pipeEnds[1], STDERR_FILENO);
        else
            ::close(STDERR_FILENO);
        ::close(pipeEnds[1]);
        ::_exit(body());
    }
    ::close(pipeEnds[1]);
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {received, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Once standard error is taken over, only what is said reaches the terminal: one printable line each, while what
// is written to standard error itself (a library's chatter, the log's copy) goes nowhere.
TEST(TerminalTest, OnlyWhatIsSaidReachesTheTerminal)
{
    auto [received, status] = inChild(true, [] {
        Terminal::takeStandardError();
        std::fputs("ALSA lib: a library's own line\n", stderr);
        std::fflush(stderr);
        Terminal::say("no sound device; running silent\n");
        Terminal::say("unknown device '\x1b[31mRED'");
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, "tavrin: no sound device; running silent\ntavrin: unknown device '?[31mRED'\n");
}

// Started without standard error: what is said goes nowhere, and no file opened later takes standard error's place.
TEST(TerminalTest, WithoutStandardErrorNoFileBecomesIt)
{
    auto [received, status] = inChild(false, [] {
        Terminal::takeStandardError();
        Terminal::say("nobody hears this");
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return fd == STDERR_FILENO ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, "");
}

} // namespace
