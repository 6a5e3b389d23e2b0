#include "Platform/Foundation/Terminal.h"
#include "Platform/Foundation/StandardDescriptors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using platform::Terminal;

namespace {

// Once standard error is taken over, only what is said reaches the terminal: one printable line each, while what
// is written to standard error itself (a library's chatter, the log's copy) goes nowhere.
TEST(TerminalTest, OnlyWhatIsSaidReachesTheTerminal)
{
    auto [received, status] = inChildProcess(true, [] {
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

// Started without standard error, which main first opens on /dev/null: what is said goes nowhere, and no file
// opened later takes standard error's place.
TEST(TerminalTest, WithoutStandardErrorNoFileBecomesIt)
{
    auto [received, status] = inChildProcess(false, [] {
        platform::openClosedStandardDescriptors();
        Terminal::takeStandardError();
        Terminal::say("nobody hears this");
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return fd == STDERR_FILENO ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, "");
}

} // namespace
