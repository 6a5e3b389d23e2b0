// The process as it starts: standard descriptors it was started without are taken by /dev/null before anything else
// is opened, and a write that cannot be made (past a file-size limit, to a gone reader) fails instead of ending it.
#include "Platform/Foundation/ProcessSignals.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Started without standard input, output and error: each is /dev/null afterwards, open the way its stream is used,
// and the next file opened gets a descriptor of its own.
TEST(ProcessSignalsTest, ClosedStandardDescriptorsAreOpenedOnDevNull)
{
    auto [received, status] = inChildProcess(false, [] {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        platform::openClosedStandardDescriptors();
        const int modes[] = {O_RDONLY, O_WRONLY, O_WRONLY};
        for (int fd = 0; fd < 3; ++fd) {
            int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0 || (flags & O_ACCMODE) != modes[fd])
                return 10 + fd;
            char where[64] = {};
            if (::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), where, sizeof where - 1) < 0
                || std::string(where) != "/dev/null")
                return 20 + fd;
        }
        int next = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
        return next > STDERR_FILENO ? 0 : 30;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, "");
}

// Descriptors that are open stay as they were: standard error still reaches its reader.
TEST(ProcessSignalsTest, OpenStandardDescriptorsAreLeftAlone)
{
    auto [received, status] = inChildProcess(true, [] {
        platform::openClosedStandardDescriptors();
        return ::write(STDERR_FILENO, "still here\n", 11) == 11 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, "still here\n");
}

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

} // namespace
