// The main of every test program. The program gets a home of its own below the temporary folder, removed at its
// end, so that log lines and saved files never touch the user's, and reads the build's resources folder. Every test
// starts with the main loop bound to its thread and the shared objects as SharedState.h says, whatever the test
// before it left. A test sets up what it needs beyond that (the manual clock, another device, a fake audio device)
// in its SetUp, and leaves the resetting to this.

#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/SharedState.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class ProgramHome : public ::testing::Environment {
public:
    explicit ProgramHome(std::string name)
        : m_name(std::move(name))
    {
    }
    void SetUp() override
    {
        m_home = std::make_unique<TemporaryHome>(m_name);
        platform::Paths::setResources(TAVRIN_RESOURCES);
        SharedState::remember();
    }
    void TearDown() override { m_home.reset(); }

private:
    std::string m_name;
    std::unique_ptr<TemporaryHome> m_home;
};

class SharedStateReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { platform::RunLoop::bindMainToCurrentThread(); }
    // After the test's fixture is gone, so that no queue still uses the devices dropped here.
    void OnTestEnd(const ::testing::TestInfo&) override { SharedState::reset(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::string program = std::filesystem::path(argc > 0 ? argv[0] : "test").filename().string();
    ::testing::AddGlobalTestEnvironment(new ProgramHome(program + "-home"));
    ::testing::UnitTest::GetInstance()->listeners().Append(new SharedStateReset);
    return RUN_ALL_TESTS();
}
