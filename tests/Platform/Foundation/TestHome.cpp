// Gives the whole test binary a home of its own, so that log lines and saved files never touch the user's.
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class TestHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>();
        platform::Paths::setHome(m_folder->path());
        platform::resetLog();
    }
    void TearDown() override
    {
        platform::resetLog();
        m_folder.reset();
    }

private:
    std::unique_ptr<TempFolder> m_folder;
};

const auto* g_home = ::testing::AddGlobalTestEnvironment(new TestHome);

} // namespace
