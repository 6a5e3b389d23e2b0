// The project's Makefile, as a newcomer calls it: a value it cannot use stops it before anything runs.
#include "AppRunFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// An empty JOBS, on the command line or from the environment, would reach the build as a bare -j (as many compiles at
// once as there are files): make stops, saying so. A number goes on. Only read (-n): nothing is built or installed.
TEST(MakefileTest, AnEmptyJobsIsRefused)
{
    const fs::path root = fs::path(TEST_SOURCE_DIR) / ".." / "..";
    const fs::path said = fs::temp_directory_path() / ("makefile-test-" + std::to_string(::getpid()));
    const struct {
        const char* how;
        const char* command; // before "make"
        const char* arguments; // after it
        int status;
    } cases[] = {
        {"on the command line", "", "JOBS=", 2},
        {"from the environment", "JOBS= ", "", 2},
        {"a number", "", "JOBS=1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Nothing of a make that runs this test reaches the one it runs (its variables travel in MAKEFLAGS).
        const std::string command = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL " + std::string(c.command) + "make -n -C '"
            + root.string() + "' " + c.arguments + " configure >/dev/null 2>'" + said.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string text = readText(said);
        EXPECT_EQ(text.find("JOBS is empty") != std::string::npos, c.status != 0) << text;
    }
    fs::remove(said);
}

} // namespace
