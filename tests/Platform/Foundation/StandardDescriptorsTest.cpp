// The process as it starts: standard descriptors it was started without are taken by /dev/null before anything else
// is opened.
#include "Platform/Foundation/StandardDescriptors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Started without standard input, output and error: each is /dev/null afterwards, open the way its stream is used,
// and the next file opened gets a descriptor of its own.
TEST(StandardDescriptorsTest, ClosedStandardDescriptorsAreOpenedOnDevNull)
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
TEST(StandardDescriptorsTest, OpenStandardDescriptorsAreLeftAlone)
{
    auto [received, status] = inChildProcess(true, [] {
        platform::openClosedStandardDescriptors();
        return ::write(STDERR_FILENO, "still here\n", 11) == 11 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, "still here\n");
}

} // namespace
