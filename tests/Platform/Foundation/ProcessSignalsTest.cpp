// The signals of the process as main sets them: a write that cannot be made (past a file-size limit, to a gone
// reader) fails instead of ending it, and the programs it starts are its own to wait for.
#include "Platform/Foundation/ProcessSignals.h"
#include "Platform/Foundation/Subprocess.h"
#include "TestSupport.h"

#include "Support/ChildSignalIgnored.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Under a file-size limit (ulimit -f), a write past it fails with EFBIG for the writer to see, as a full disk would;
// the process is not ended by the signal that comes with it by default.
TEST(ProcessSignalsTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess)
{
    TempFolder folder;
    const std::string path = folder / "big";
    auto [received, status] = inChildProcess(true, [&path] {
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGXFSZ, &byDefault, nullptr);
        struct rlimit limit = {1024, 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        platform::ignoreWriteSignals();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(2048, 'x');
        ssize_t first = ::write(fd, block.data(), block.size()); // cut at the limit
        ssize_t second = ::write(fd, block.data(), block.size());
        return first == 1024 && second < 0 && errno == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "-1: ended by a signal";
}

// Started with SIGCHLD ignored, a process learns how the programs it starts ended once main has put it at its
// default: a program's exit status comes back.
TEST(ProcessSignalsTest, AProgramsExitStatusComesBackThoughSIGCHLDWasIgnoredAtTheStart)
{
    auto [received, status] = inChildProcess(true, [] {
        ChildSignalIgnored startedSo;
        platform::setChildSignalToDefault();
        platform::SubprocessResult result = platform::Subprocess::run({"sh", "-c", "exit 3"}, 10);
        return result.exited ? result.exitStatus : 100;
    });
    EXPECT_EQ(status, 3) << received;
}

} // namespace
