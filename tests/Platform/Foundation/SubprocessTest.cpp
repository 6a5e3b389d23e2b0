#include "Platform/Foundation/Subprocess.h"

#include "TestSupport.h"

#include "Support/AppSignals.h"
#include "Support/ChildSignalIgnored.h"
#include "Support/FakePrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using platform::Subprocess;

TEST(SubprocessTest, ArgumentsReachTheProgramAsTheyStandAndItsOutputComesBack)
{
    FakePrograms bin("subprocess-bin");
    bin.install("speak", "printf '%s|' \"$@\"; echo oops >&2; exit 3");
    auto result = Subprocess::run({"speak", "two words", "$(touch /tmp/x)", "; rm -rf x", "'q'"}, 10);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "two words|$(touch /tmp/x)|; rm -rf x|'q'|");
    EXPECT_EQ(result.errorOutput, "oops\n");
    EXPECT_EQ(Subprocess::findExecutable("speak"), (bin.dir() / "speak").string());
}

TEST(SubprocessTest, AMissingProgramIsNotStartedAndAHangingOneIsEndedAtItsTimeLimit)
{
    auto missing = Subprocess::run({"no-such-program-anywhere"}, 1);
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(Subprocess::findExecutable("no-such-program-anywhere"), "");

    FakePrograms bin("subprocess-hang");
    bin.install("hang", "echo started; exec sleep 30");
    auto hung = Subprocess::run({"hang"}, 0.3);
    EXPECT_TRUE(hung.started);
    EXPECT_FALSE(hung.exited);
    EXPECT_EQ(hung.exitStatus, -1);
    EXPECT_EQ(hung.output, "started\n");
}

TEST(SubprocessTest, AChildThatOutlivesTheProgramIsNeitherWaitedForNorKilledByItsClosedOutput)
{
    // As xdg-email may leave a mail client running that goes on writing to the output it was given.
    FakePrograms bin("subprocess-child");
    auto marker = bin.dir() / "child-done";
    bin.install("starter",
        "(sleep 0.2; i=0; while [ $i -lt 200 ]; do echo 'client log line' >&2; i=$((i+1)); done; "
        "touch '"
            + marker.string() + "') & echo handed over; exit 0");
    auto result = Subprocess::run({"starter"}, 10, Subprocess::OnTimeout::LeaveRunning);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "handed over\n");
    EXPECT_FALSE(std::filesystem::exists(marker)); // it did not wait for the child

    // The child gets to its end: its writes did not fail.
    auto waited = Subprocess::run({"sh", "-c", "while [ ! -e '" + marker.string() + "' ]; do sleep 0.05; done"}, 10);
    EXPECT_TRUE(waited.exited);
}

// The program gets the three standard descriptors and nothing else of the app's: not a file it has open, nor a
// socket, even where they were not opened to close on exec.
TEST(SubprocessTest, AProgramGetsOnlyTheStandardDescriptors)
{
    FakePrograms bin("subprocess-fds");
    bin.installDescriptorRecording("fds");
    std::ofstream(bin.dir() / "held-open") << "the app's own file";
    int file = ::open((bin.dir() / "held-open").c_str(), O_RDONLY);
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 3);
    ASSERT_GE(socket, 3);
    auto result = Subprocess::run({"fds"}, 10);
    ::close(file);
    ::close(socket);
    EXPECT_TRUE(result.exited);
    std::map<int, std::string> fds = bin.startedDescriptors("fds");
    std::string listed;
    for (const auto& [fd, target] : fds)
        listed += std::to_string(fd) + " " + target + "\n";
    ASSERT_EQ(fds.size(), 3u) << listed;
    EXPECT_EQ(fds[0], "/dev/null");
}

// A program the helper leaves running (a mail client xdg-email became) writes on after the app has ended, to both
// of the outputs it was given, and is not ended for it: what it writes to goes on without the app.
TEST(SubprocessTest, AProgramLeftRunningWritesOnAfterTheAppHasEnded)
{
    FakePrograms bin("subprocess-outlive");
    const std::string marker = (bin.dir() / "wrote-after-the-app").string();
    // The client waits until the app (the starter's parent) is gone and reaped, then writes.
    bin.install("starter",
        "app=$PPID; (while kill -0 $app 2>/dev/null; do sleep 0.01; done; echo client line; echo client error >&2; "
        "touch '"
            + marker + "') & exit 0");
    auto [received, status] = inChildProcess(true, [] {
        auto result = Subprocess::run({"starter"}, 10, Subprocess::OnTimeout::LeaveRunning);
        return result.exited && result.exitStatus == 0 ? 0 : 1;
    });
    ASSERT_EQ(status, 0) << received;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the client did not live on after the app";
}

// The program runs in a session of its own, as a desktop launcher starts one: Ctrl-C at the app's terminal, or that
// terminal closing, reaches the app's session and not it.
TEST(SubprocessTest, AProgramRunsInASessionOfItsOwn)
{
    // The shell's process id, then its session's (the sixth field of its stat).
    auto result = Subprocess::run({"sh", "-c", "echo $$; cut -d' ' -f6 /proc/$$/stat"}, 10);
    ASSERT_TRUE(result.exited);
    std::istringstream lines(result.output);
    pid_t program = 0, session = 0;
    ASSERT_TRUE(lines >> program >> session) << result.output;
    EXPECT_EQ(session, program) << "it leads a session of its own";
    EXPECT_NE(session, ::getsid(0));
}

// Started while SIGCHLD is ignored, a program is reaped by the kernel as it ends: it is seen to have ended, at once
// and without a status, and what it wrote comes back. It is not taken for one still running until the time limit,
// nor then ended by a process id that may be another's by then.
TEST(SubprocessTest, AProgramReapedByAnotherHasEndedWithoutAStatus)
{
    FakePrograms bin("subprocess-reaped");
    bin.install("refuse", "echo refused >&2; exit 3");
    ChildSignalIgnored ignored;
    auto result = Subprocess::run({"refuse"}, 10);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_EQ(result.errorOutput, "refused\n");
}

// The program starts with every signal at its default and none blocked, whatever the app ignores or blocks: it ends
// on a broken pipe or a hang-up as any program does.
TEST(SubprocessTest, AProgramStartsWithEverySignalAtItsDefault)
{
    AppSignals app;
    auto result = Subprocess::run({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"}, 10);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(standardSignalsBlockedOrIgnored(result.output), "SigBlk 0 SigIgn 0") << result.output;
}

// A program that writes far more than anyone reads keeps 64 KiB of each output, and is never blocked writing the
// rest.
TEST(SubprocessTest, EachOutputKeepsAtMost64KiB)
{
    FakePrograms bin("subprocess-chatter");
    bin.install("chatter", "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2; echo done >&2; exit 0");
    auto result = Subprocess::run({"chatter"}, 30);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.size(), 65536u);
    EXPECT_EQ(result.errorOutput.size(), 65536u);
}
