#include "Platform/Foundation/Subprocess.h"

#include "Support/FakePrograms.h"

#include <gtest/gtest.h>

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
