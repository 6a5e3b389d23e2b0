// How far a low limit on open files is raised: toward the hard limit, never past 1024, and never lowered.
#include "Platform/Foundation/OpenFileLimit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

TEST(OpenFileLimitTest, ALowSoftLimitIsRaisedTowardTheHardOneUpTo1024)
{
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    struct Case {
        rlim_t soft, hard;
        uint64_t after;
    };
    const Case cases[] = {
        {5, 4096, 1024},
        {5, 200, 200},
        {1024, 4096, 1024},
        {2000, 4096, 2000},
        {64, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.soft) + " of " + std::to_string(c.hard));
        if (own.rlim_max != RLIM_INFINITY && own.rlim_max < c.hard)
            GTEST_SKIP() << "the hard limit here is " << own.rlim_max;
        // In a child: a hard limit lowered cannot be raised again without privileges.
        auto [said, status] = inChildProcess(true, [&c] {
            const rlimit limit{c.soft, c.hard};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return 3;
            const uint64_t answered = platform::raiseOpenFileLimit(1024);
            rlimit now{};
            ::getrlimit(RLIMIT_NOFILE, &now);
            const std::string text = std::to_string(answered) + " " + std::to_string(now.rlim_cur) + " "
                + std::to_string(now.rlim_max);
            return ::write(STDERR_FILENO, text.data(), text.size()) == ssize_t(text.size()) ? 0 : 4;
        });
        EXPECT_EQ(status, 0);
        const std::string after = std::to_string(c.after);
        EXPECT_EQ(said, after + " " + after + " " + std::to_string(c.hard));
    }
}

} // namespace
